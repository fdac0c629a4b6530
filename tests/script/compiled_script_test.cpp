// The compiled script format: header detection, reading untrusted bytes, and the writer.
#include "script/compiled_script.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "parser_test_util.h"

namespace korvane {
namespace {

using namespace parser_test;

// Little-endian record bytes built by hand, independent of the writer.
class CRecords {
public:
    // Appends the value's four bytes lowest first, so U32(5) adds 05 00 00 00 and
    // U32(uint32_t(-2)) adds FE FF FF FF.
    CRecords& U32(uint32_t value) {
        for (int i = 0; i < 4; ++i) m_bytes += char(uint8_t(value >> (8 * i)));
        return *this;
    }
    // A length N and N + 1 bytes: the text and its terminator.
    CRecords& Text(const std::string& text) {
        U32(uint32_t(text.size()));
        m_bytes += text;
        // The terminator is not counted in the length: Text("bg") adds 02 00 00 00, then 'b', 'g'
        // and a zero, seven bytes in all.
        m_bytes += '\0';
        return *this;
    }
    // Adds bytes with no length or terminator, for records the writer would never produce.
    CRecords& Raw(const std::string& bytes) {
        m_bytes += bytes;
        return *this;
    }
    const std::string& Bytes() const { return m_bytes; }

private:
    // Every builder starts with a five-byte header that IsCompiledScript accepts; the explicit
    // length keeps the trailing zero byte.
    std::string m_bytes = std::string("ASB\x07\0", 5);
};

TEST(CompiledScript, HeaderIsASBAnyByteZero) {
    EXPECT_TRUE(IsCompiledScript(std::string("ASB\xFF\0", 5)));
    EXPECT_TRUE(IsCompiledScript(std::string("ASB\0\0rest", 9)));
    EXPECT_FALSE(IsCompiledScript(std::string("ASB\x01\x01", 5)));
    EXPECT_FALSE(IsCompiledScript("ASB"));
    EXPECT_FALSE(IsCompiledScript(std::string("asb\x01\0", 5)));
    SParsedScript script;
    // A true result means the bytes did not read as a complete compiled script; every complete one
    // below gives false.
    EXPECT_TRUE(ReadCompiledScript("[p]", script));
}

TEST(CompiledScript, ReadsCommandsLabelsAndSkipsOtherKinds) {
    CRecords records;
    // The count 5 covers every record, including the labels and the unknown kind 7. Kind 1 is a
    // label with its name, and kind 0 is a command with its name, line, pair count and key/value
    // texts. The reader passes over the kind-7 record and its one text. It reads the last line as
    // signed, so that line shows as -2.
    records.U32(5)
        .U32(1).Text("start")
        .U32(0).Text("bg").U32(3).U32(2).Text("file").Text("sky").Text("\vindex").Text("4")
        .U32(7).Text("ignored")
        .U32(1).Text("end")
        .U32(0).Text("print").U32(uint32_t(-2)).U32(0);
    SParsedScript script;
    EXPECT_FALSE(ReadCompiledScript(records.Bytes(), script));
    EXPECT_EQ(Describe(script), (CLines{"bg:3 file=sky \vindex=4", "print:-2"}));
    // A label maps to the index of the command that follows it: nothing precedes start, and end
    // follows bg.
    EXPECT_EQ(script.labels, (std::map<std::string, int32_t>{{"end", 1}, {"start", 0}}));
    EXPECT_TRUE(script.warnings.empty());
}

TEST(CompiledScript, ATextEndsAtItsFirstZeroByte) {
    CRecords records;
    records.U32(1).U32(0).U32(5).Raw(std::string("ab\0cd\0", 6)).U32(1).U32(1).U32(1).Raw("kx").U32(0).Raw(std::string("\0", 1));
    SParsedScript script;
    EXPECT_FALSE(ReadCompiledScript(records.Bytes(), script));
    // The key's stored terminator is 'x': the text still stops at N bytes.
    EXPECT_EQ(Describe(script), (CLines{"ab:1 k="}));
}

TEST(CompiledScript, RoundTripsTheParserOutput) {
    SParsedScript parsed = ParseUtf8(
        "*start\n[bg file=\"a b\"]\\text\n[if exp=1][a][elseif][b][else][c][/if]\n"
        "*loop\n[loop][d][/loop]\n[lua]x=1[/lua]\n*end\n");
    // Thirteen commands: bg, the text, if, a, a jump, elseif, b, a jump, c, loop, d, a jump and
    // lua. The else and the closing tags add none.
    ASSERT_EQ(parsed.commands.size(), 13u);
    std::string bytes = WriteCompiledScript(parsed);
    ASSERT_TRUE(IsCompiledScript(bytes));
    SParsedScript read;
    // A leftover warning shows that a read clears the warnings it is given.
    read.warnings.push_back("stale");
    EXPECT_FALSE(ReadCompiledScript(bytes, read));
    EXPECT_EQ(read.commands, parsed.commands);
    EXPECT_EQ(read.labels, parsed.labels);
    EXPECT_TRUE(read.warnings.empty());
}

// Every cut of a valid script reads without crashing, reports the early
// end, and keeps a prefix of the commands.
TEST(CompiledScript, EveryTruncationStopsCleanly) {
    SParsedScript parsed = ParseUtf8("*a\n[bg file=x left=1]\n[p]\n*b\n[q y=2]\n");
    std::string bytes = WriteCompiledScript(parsed);
    // Sizes run from 0, with no header at all, to one byte short of the whole.
    for (size_t size = 0; size < bytes.size(); ++size) {
        SCOPED_TRACE(size);
        SParsedScript read;
        EXPECT_TRUE(ReadCompiledScript(std::string_view(bytes).substr(0, size), read));
        ASSERT_LE(read.commands.size(), parsed.commands.size());
        for (size_t i = 0; i < read.commands.size(); ++i) {
            EXPECT_EQ(read.commands[i].GetName(), parsed.commands[i].GetName());
            // A cut command keeps only complete attribute pairs.
            const auto& got = read.commands[i].Attributes();
            const auto& want = parsed.commands[i].Attributes();
            ASSERT_LE(got.size(), want.size());
            EXPECT_TRUE(std::equal(got.begin(), got.end(), want.begin()));
        }
    }
}

TEST(CompiledScript, HugeCountsAndLengthsAreCheckedAgainstTheBytes) {
    struct SCase {
        const char* what;
        CRecords records;
        CLines expected;
    };
    SCase cases[] = {
        {"a record count far beyond the records", CRecords().U32(0xFFFFFFFF).U32(0).Text("p").U32(1).U32(0), {"p:1"}},
        {"an attribute count far beyond the pairs",
         CRecords().U32(1).U32(0).Text("t").U32(2).U32(0xFFFFFFFF).Text("a").Text("1"),
         {"t:2 a=1"}},
        {"a text length of 2^32 - 1", CRecords().U32(1).U32(0).U32(0xFFFFFFFF).Raw("xyz"), {}},
        {"a key length past the end", CRecords().U32(1).U32(0).Text("t").U32(4).U32(1).U32(100).Raw("k"), {"t:4"}},
        {"a command without its line", CRecords().U32(1).U32(0).Text("t").Raw("\x01\x02"), {"t:0"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.what);
        SParsedScript script;
        EXPECT_TRUE(ReadCompiledScript(c.records.Bytes(), script));
        EXPECT_EQ(Describe(script), c.expected);
    }
}

}  // namespace
}  // namespace korvane

// End-to-end tests of the system data: the real korvane program keeps "g."
// variables and the already-read record across runs in "saveg.dat" and
// "system.dat", honours NO_SAVE and survives a damaged file.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "program_runner.h"

namespace korvane {
namespace {

using testing::ElementsAre;

// Each test here passes this as the whole system.ini, sometimes with "NO_SAVE=1" appended; the
// game is 160×120 and logs its debugprint lines to stderr.
constexpr const char* kSystemIni = "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=2\n";

// Line 1 prints whether the text it starts has been read before; line 4
// counts the runs in a global variable; the game then exits.
constexpr const char* kScript =
    "[debugprint data=\"$s.status.alreadyread\"]\n"
    "[chgmsg id=msg]\n"
    "一度だけ読む文\n"
    "[var name=\"g.visits\" data=\"$g.visits+1\"]\n"
    "[debugprint data=\"$g.visits\"]\n"
    "[exit]\n";

// Keeps every line of stderr, unlike the save-game tests' helper, so each expected list below must
// match everything the run wrote there, line for line.
std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Each test starts from a fresh CTempFolder holding only main.iet. Whatever one Run leaves in the
// folder, such as saveg.dat and system.dat, is what the next Run in the same test starts from.
class KorvaneSystemData : public testing::Test {
protected:
    void SetUp() override { m_game.Write("main.iet", kScript); }
    // Rewrites system.ini on every call, so one test can change settings between runs. Each run is
    // headless and stops after 5 frames.
    SProgramResult Run(const std::string& systemIni) {
        m_game.Write("system.ini", systemIni);
        return RunProgram(KORVANE_BINARY, {m_game.Path(), "--headless", "--frames", "5"});
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_game.Path() + "/" + name); }
    // Reads the whole file in binary, so the header comparisons below see the raw bytes, including
    // the zero bytes.
    std::string Bytes(const std::string& name) const {
        std::ifstream in(m_game.Path() + "/" + name, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }

    CTempFolder m_game;
};

// First run: the text has not been read yet, so it prints 0, and g.visits goes from 0 to 1. Second
// run: the read record comes back, so it prints 1, and g.visits goes from 1 to 2.
TEST_F(KorvaneSystemData, ASecondRunSeesTheGlobalVariableAndTheReadRecord) {
    SProgramResult first = Run(kSystemIni);
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_THAT(LinesOf(first.err), ElementsAre("main.iet(1): 0", "main.iet(5): 1"));
    ASSERT_TRUE(Exists("saveg.dat"));
    ASSERT_TRUE(Exists("system.dat"));
    // Only the first 8 bytes are compared. The two files differ in their four-letter tag and share
    // the four bytes after it.
    EXPECT_EQ(Bytes("saveg.dat").substr(0, 8), std::string("BOWG\xEA\x03\0\0", 8));
    EXPECT_EQ(Bytes("system.dat").substr(0, 8), std::string("BOWX\xEA\x03\0\0", 8));

    SProgramResult second = Run(kSystemIni);
    ASSERT_EQ(second.exitStatus, 0) << second.err;
    EXPECT_THAT(LinesOf(second.err), ElementsAre("main.iet(1): 1", "main.iet(5): 2"));
}

// The second run prints the same lines as the first, which shows that nothing carried over between
// runs.
TEST_F(KorvaneSystemData, NoSaveWritesNothing) {
    SProgramResult first = Run(std::string(kSystemIni) + "NO_SAVE=1\n");
    ASSERT_EQ(first.exitStatus, 0) << first.err;
    EXPECT_FALSE(Exists("saveg.dat"));
    EXPECT_FALSE(Exists("system.dat"));
    SProgramResult second = Run(std::string(kSystemIni) + "NO_SAVE=1\n");
    EXPECT_THAT(LinesOf(second.err), ElementsAre("main.iet(1): 0", "main.iet(5): 1"));
}

// The first run writes a good saveg.dat. Cutting off its last 4 bytes makes the next run's load
// fail on the payload.
TEST_F(KorvaneSystemData, ADamagedGlobalFileIsReportedKeptAndReplaced) {
    ASSERT_EQ(Run(kSystemIni).exitStatus, 0);
    const std::string good = Bytes("saveg.dat");
    const std::string damaged = good.substr(0, good.size() - 4);  // a cut-off copy
    m_game.Write("saveg.dat", damaged);

    SProgramResult run = Run(kSystemIni);
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    std::vector<std::string> lines = LinesOf(run.err);
    ASSERT_EQ(lines.size(), 3u) << run.err;
    // The message also names the file the damaged bytes were moved to, and the test checks that
    // file below.
    EXPECT_THAT(lines[0], testing::StartsWith("cannot load saveg.dat: the compressed payload is cut short"));
    EXPECT_THAT(lines[0], testing::HasSubstr("saveg.dat.damaged"));
    // Nothing of the damaged file reached the game: the record and the count start again.
    EXPECT_EQ(lines[1], "main.iet(1): 0");
    EXPECT_EQ(lines[2], "main.iet(5): 1");
    // The damaged bytes are kept unchanged beside the fresh file.
    EXPECT_EQ(Bytes("saveg.dat.damaged"), damaged);
    EXPECT_EQ(Bytes("saveg.dat").substr(0, 4), "BOWG") << "the exit wrote a fresh global file";
}

// After one run, the dump lists main.iet's read record starting with 0,1, and has g.visits as its
// only variable, with the text "1".
TEST_F(KorvaneSystemData, TheToolDumpsTheGlobalFileAsJson) {
    ASSERT_EQ(Run(kSystemIni).exitStatus, 0);
    SProgramResult dump = RunProgram(KORVANE_TOOL_BINARY, {"save", "dump", "--charset", "utf8", m_game.Path() + "/saveg.dat"});
    ASSERT_EQ(dump.exitStatus, 0) << dump.err;
    EXPECT_THAT(dump.out, testing::StartsWith("{\"kind\":\"global\",\"version\":1002,"));
    EXPECT_THAT(dump.out, testing::HasSubstr("\"alreadyRead\":{\"main.iet\":[0,1,"));
    EXPECT_THAT(dump.out, testing::HasSubstr("\"variables\":{\"g.visits\":\"1\"}}"));
}

// Writes the value little-endian, lowest byte first. For example, 1001 (0x3E9) becomes E9 03 00
// 00.
void PutU32(std::string& out, uint32_t value) {
    for (int shift = 0; shift < 32; shift += 8) out += char(uint8_t(value >> shift));
}

// A version-1001 system file (payload stored as is), built byte by byte:
// field 1 maps one code page 932 name to a text.
std::string SystemFile1001(const std::string& name, const std::string& text) {
    // The variable block is a count (1), then the name and the text, each with a 32-bit length in
    // front.
    std::string payload;
    PutU32(payload, 1);
    PutU32(payload, uint32_t(name.size()));
    payload += name;
    PutU32(payload, uint32_t(text.size()));
    payload += text;
    // The size is taken before the six trailing words are appended, so the last word holds the
    // byte size of the variable block alone.
    const uint32_t section = uint32_t(payload.size());
    for (uint32_t word : {1u, 0u, 1u, 1u, 0u, section}) PutU32(payload, word);
    // The header is the tag followed by a 32-bit version. The payload follows uncompressed, so the
    // dump's payloadBytes equals the file size minus 8.
    std::string file = "BOWX";
    PutU32(file, 1001);
    return file + payload;
}

TEST(KorvaneToolSave, DumpsShiftJisTextsAsUtf8AndRejectsDamagedFiles) {
    CTempFolder folder;
    // "s.名前" = "アン" in code page 932.
    const std::string file = SystemFile1001("s.\x96\xBC\x91\x4F", "\x83\x41\x83\x93");
    folder.Write("system.dat", file);
    folder.Write("cut.dat", file.substr(0, file.size() - 3));
    struct SCase {
        const char* name;
        std::string path;
        int status;
        std::string out;
        std::string err;
    };
    // The empty expected err in the first case is a substring of any output, so only the cut and
    // missing cases check stderr.
    const SCase cases[] = {
        {"sound", "system.dat", 0,
         "{\"kind\":\"system\",\"version\":1001,\"payloadBytes\":" + std::to_string(file.size() - 8) +
             ",\"variables\":{\"s.名前\":\"アン\"}}\n",
         ""},
        {"cut", "cut.dat", 1, "", "the payload is damaged"},
        {"missing", "none.dat", 1, "", "cannot read"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // This call passes no --charset, and the expected output still shows the name and text in
        // UTF-8.
        SProgramResult dump = RunProgram(KORVANE_TOOL_BINARY, {"save", "dump", folder.Path() + "/" + c.path});
        EXPECT_EQ(dump.exitStatus, c.status) << dump.err;
        EXPECT_EQ(dump.out, c.out);
        EXPECT_THAT(dump.err, testing::HasSubstr(c.err));
    }
}

}  // namespace
}  // namespace korvane

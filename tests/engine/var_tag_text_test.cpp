// Tests of the var tag's data form and its functions on variables and texts.
#include <gtest/gtest.h>

#include <climits>
#include <string>
#include <vector>

#include "engine/script_limits.h"
#include "engine/vars/text_split.h"
#include "engine_test_util.h"
#include "fs/encoding.h"

namespace korvane {
namespace {

// Fixture around a fake host: Store gives the host's variable store, Var runs one var tag with the
// given attributes against that host, and Array reads an array back the way the tag writes it.
class CVarTagTest : public testing::Test {
protected:
    CKorvaneVariables& Store() { return m_host.Variables(); }
    void Var(const CScriptBlock::CAttributes& attributes) { RunVar(m_host, attributes); }
    // Reads elements 0 up to the integer in "name.size", so a missing size reads as 0 and gives an
    // empty vector, while missing elements read as empty texts.
    std::vector<std::string> Array(const std::string& name) {
        std::vector<std::string> elements;
        for (int32_t i = 0; i < Store().GetInt(name + ".size"); ++i) {
            elements.push_back(Store().GetString(name + "." + std::to_string(i)));
        }
        return elements;
    }

    // The fake host records each reported error and hands out the values in draws to the random
    // function.
    CFakeVarHost m_host;
};

// A data attribute wins over system: f.x gets the text "05", not the length 3 of "abc", and stays
// a text rather than the number 5. An empty data still stores an empty text.
TEST_F(CVarTagTest, DataSetsTheTextAndNothingElse) {
    Var({{"name", "f.x"}, {"data", "05"}, {"system", "length"}, {"source", "abc"}});
    EXPECT_TRUE(Store().Find("f.x")->IsString());
    EXPECT_EQ(Store().GetString("f.x"), "05");
    Var({{"name", "g.x"}, {"data", ""}});
    EXPECT_EQ(Store().GetString("g.x"), "");
    // Only the g.x write can set this flag, since only names that begin with "g." mark globals
    // dirty.
    EXPECT_TRUE(Store().IsGlobalsDirty());
}

// System names match exactly, so "LENGTH" counts as unknown like the made-up name. None of the
// three tags creates f.x or reports anything.
TEST_F(CVarTagTest, UnknownOrMissingSystemDoesNothing) {
    Var({{"name", "f.x"}, {"system", "no_such_function"}});
    Var({{"name", "f.x"}});
    Var({{"name", "f.x"}, {"system", "LENGTH"}, {"source", "abc"}});
    EXPECT_TRUE(Store().Map().empty());
    EXPECT_TRUE(m_host.Errors().empty());
}

// var_exist without local asks the whole store, which reads the top scope before the main map.
// With local it asks only the top scope, so it gives 0 when no scope is pushed or when the name
// lives only in the main map. Each case pops the scope it pushed, so the next one starts with
// none.
TEST_F(CVarTagTest, VarExistAsksTheStoreOrOnlyTheTopScope) {
    Store().SetInt("f.main", 1);
    const struct {
        const char* target;
        bool local;
        bool pushScope;
        int32_t result;
    } cases[] = {
        {"f.main", false, false, 1}, {"f.none", false, false, 0}, {"f.main", true, false, 0},
        {"f.main", true, true, 0},   {"arg", true, true, 1},      {"arg", false, true, 1},
    };
    for (const auto& c : cases) {
        if (c.pushScope) {
            Store().PushScope();
            Store().TopScope()->SetString("arg", "v");
        }
        CScriptBlock::CAttributes attributes{{"name", "f.r"}, {"system", "var_exist"}, {"target", c.target}};
        if (c.local) attributes.emplace_back("local", "1");
        Var(attributes);
        EXPECT_EQ(Store().GetInt("f.r"), c.result) << c.target << " local " << c.local << " scope " << c.pushScope;
        if (c.pushScope) Store().PopScope();
    }
    // A local attribute of "0" counts as not local, so the main map is asked and f.main is found.
    Var({{"name", "f.r"}, {"system", "var_exist"}, {"target", "f.main"}, {"local", "0"}});
    EXPECT_EQ(Store().GetInt("f.r"), 1) << "local=0 is not set";
}

// delete with a name follows the store's Erase: f.arr itself does not exist, so its dotted
// children f.arr.0 and f.arr.size go, while f.arrow stays because the prefix includes the dot.
TEST_F(CVarTagTest, DeleteAndArray) {
    for (const char* name : {"f.arr.0", "f.arr.size", "f.arrow", "s.keep", "g.gone"}) Store().SetInt(name, 1);
    Var({{"name", "f.arr"}, {"system", "delete"}});
    EXPECT_EQ(Store().Find("f.arr.0"), nullptr);
    EXPECT_NE(Store().Find("f.arrow"), nullptr);
    Var({{"name", "f.list"}, {"system", "array"}});
    EXPECT_EQ(Store().GetString("f.list.size"), "0");
    // Erasing with an empty name removes f.arrow, f.list.size and g.gone, so only the s. variable
    // is left.
    Var({{"system", "delete"}});  // no name: everything but s.
    EXPECT_EQ(Store().Map().size(), 1u);
    EXPECT_NE(Store().Find("s.keep"), nullptr);
}

// With both bounds absent the draw is stored as it is. Otherwise a missing bound is 0, the bounds
// are put in order and the result is min + draw % (max - min + 1). For example, -3..3 with draw 10
// gives -3 + 10 % 7 = 0. The full int32 range has a span of 2^32, which fits no int32, and 65535 %
// 2^32 leaves INT32_MIN + 65535.
TEST_F(CVarTagTest, RandomMapsDrawsOntoTheRange) {
    const struct {
        const char* min;  // nullptr: absent
        const char* max;
        int32_t draw;
        int32_t result;
    } cases[] = {
        {nullptr, nullptr, 65535, 65535},
        {"1", "6", 0, 1},
        {"1", "6", 65535, 1 + 65535 % 6},
        {"-3", "3", 10, -3 + 10 % 7},
        {"6", "1", 65535, 1 + 65535 % 6},  // bounds in either order
        {"7", "7", 12345, 7},
        {"8", "7", 12345, 7 + 12345 % 2},  // max = min - 1: the range 7..8
        {nullptr, "9", 12345, 12345 % 10},  // a missing bound is 0
        {"-5", nullptr, 12345, -5 + 12345 % 6},
        {"-2147483648", "2147483647", 65535, INT32_MIN + 65535},
        {"0", "99999", 65535, 65535},
    };
    for (const auto& c : cases) {
        CScriptBlock::CAttributes attributes{{"name", "f.r"}, {"system", "random"}};
        if (c.min) attributes.emplace_back("min", c.min);
        if (c.max) attributes.emplace_back("max", c.max);
        // Each case queues exactly one draw for its single random call.
        m_host.draws = {c.draw};
        Var(attributes);
        EXPECT_EQ(Store().GetInt("f.r"), c.result) << (c.min ? c.min : "-") << ".." << (c.max ? c.max : "-");
    }
}

// length and find count bytes, not characters: the two escaped bytes plus "abc" make 5. find
// returns the byte offset of the first match, or -1 when there is none. An empty search text
// matches at 0, even in an empty source.
TEST_F(CVarTagTest, LengthAndFindCountBytes) {
    Var({{"name", "f.n"}, {"system", "length"}, {"source", "\x82\xA0" "abc"}});
    EXPECT_EQ(Store().GetInt("f.n"), 5);
    const struct {
        const char* source;
        const char* string;
        int32_t at;
    } cases[] = {{"hello", "ll", 2}, {"hello", "x", -1}, {"hello", "", 0}, {"", "", 0}, {"", "a", -1}, {"abab", "b", 1}};
    for (const auto& c : cases) {
        Var({{"name", "f.at"}, {"system", "find"}, {"source", c.source}, {"string", c.string}});
        EXPECT_EQ(Store().GetInt("f.at"), c.at) << c.source << " / " << c.string;
    }
}

// The two messages are built from UTF-8 text and converted with FromUtf8. One is for a negative
// position or length, the other for position plus length running past the source.
TEST_F(CVarTagTest, SubstrChecksItsRange) {
    const std::string negative = FromUtf8("positionパラメータまたはlengthパラメータに負の値が設定されています。");
    const std::string tooLong = FromUtf8("positionパラメータとlengthパラメータの合計が、sourceパラメータの長さを超えています。");
    const struct {
        const char* position;
        const char* length;
        const char* result;  // nullptr: an error
        const std::string* error;
    } cases[] = {
        {"2", "3", "cde", nullptr},  {"0", "5", "abcde", nullptr}, {"5", "0", "", nullptr},
        {"1", "", "", nullptr},      {"2", "4", nullptr, &tooLong}, {"6", "0", nullptr, &tooLong},
        {"2147483647", "2147483647", nullptr, &tooLong},           {"-1", "1", nullptr, &negative},
        {"0", "-1", nullptr, &negative},
    };
    for (const auto& c : cases) {
        // Reset before each case so that "unchanged" proves a failing call wrote nothing.
        Store().SetString("f.s", "unchanged");
        size_t errors = m_host.Errors().size();
        Var({{"name", "f.s"}, {"system", "substr"}, {"source", "abcde"}, {"position", c.position}, {"length", c.length}});
        SCOPED_TRACE(std::string(c.position) + "," + c.length);
        if (c.result) {
            EXPECT_EQ(Store().GetString("f.s"), c.result);
            EXPECT_EQ(m_host.Errors().size(), errors);
        } else {
            EXPECT_EQ(Store().GetString("f.s"), "unchanged");
            ASSERT_EQ(m_host.Errors().size(), errors + 1);
            EXPECT_EQ(m_host.Errors().back().message, *c.error);
            EXPECT_EQ(m_host.Errors().back().level, 1);
            EXPECT_EQ(m_host.Errors().back().command, "var");
        }
    }
}

// Four elements are joined: element 1 and element 3 are missing and read as empty, and the integer
// 3 prints as "3". This gives three delimiters, which are a comma by default and can also be
// empty.
TEST_F(CVarTagTest, ImplodeJoinsElementsUpToTheSize) {
    Store().SetInt("f.a.size", 4);
    Store().SetString("f.a.0", "x");
    Store().SetInt("f.a.2", 3);
    const struct {
        CScriptBlock::CAttributes extra;
        const char* result;
    } cases[] = {
        {{}, "x,,3,"},
        {{{"delimiter", "::"}}, "x::::3::"},
        {{{"delimiter", ""}}, "x3"},
    };
    for (const auto& c : cases) {
        CScriptBlock::CAttributes attributes{{"name", "f.r"}, {"system", "implode"}, {"source", "f.a"}};
        attributes.insert(attributes.end(), c.extra.begin(), c.extra.end());
        Var(attributes);
        EXPECT_EQ(Store().GetString("f.r"), c.result);
    }
    // A negative size joins nothing and stores an empty text. Without a source the result variable
    // is never created.
    Store().SetInt("f.a.size", -2);
    Var({{"name", "f.r"}, {"system", "implode"}, {"source", "f.a"}});
    EXPECT_EQ(Store().GetString("f.r"), "");
    Var({{"name", "f.untouched"}, {"system", "implode"}});
    EXPECT_EQ(Store().Find("f.untouched"), nullptr);
}

// A size past the element limit or a joined text past the text limit is
// reported and leaves the result variable as it was.
TEST_F(CVarTagTest, ImplodeReportsHugeArraysInsteadOfJoiningThem) {
    // Two delimiters of this length always exceed kMaxTextBytes, so with size 3 and three empty
    // elements only the join's length decides the outcome.
    const std::string longDelimiter(kMaxTextBytes / 2 + 1, ';');
    const struct {
        int32_t size;
        std::string delimiter;
        bool joined;
    } cases[] = {
        {3, longDelimiter.substr(1), true},  // two delimiters: exactly the text limit
        {3, longDelimiter, false},
        {kMaxArrayElements, ",", true},
        {kMaxArrayElements + 1, ",", false},
        {INT32_MAX, ",", false},
    };
    for (const auto& c : cases) {
        Store().SetInt("f.a.size", c.size);
        Store().SetString("f.r", "before");
        size_t errors = m_host.Errors().size();
        Var({{"name", "f.r"}, {"system", "implode"}, {"source", "f.a"}, {"delimiter", c.delimiter}});
        if (c.joined) {
            // No element is set, so the joined text is just size - 1 delimiters. For
            // kMaxArrayElements with "," that is kMaxArrayElements - 1 bytes.
            EXPECT_EQ(Store().GetString("f.r").size(), size_t(c.size - 1) * c.delimiter.size()) << c.size;
            EXPECT_EQ(m_host.Errors().size(), errors);
        } else {
            EXPECT_EQ(Store().GetString("f.r"), "before") << c.size;
            ASSERT_EQ(m_host.Errors().size(), errors + 1) << c.size;
            // A size above the element limit, INT32_MAX included, is reported as too many
            // elements. Otherwise the failure is the joined text's length.
            std::string expected = LimitMessage(c.size > kMaxArrayElements ? ELimit::ArrayElements : ELimit::TextBytes);
            EXPECT_EQ(m_host.Errors().back().message, expected);
        }
    }
}

// kMaxArrayElements commas make kMaxArrayElements + 1 pieces, one past the limit. Neither the size
// nor any element is written, and one error is reported.
TEST_F(CVarTagTest, ExplodeReportsMorePiecesThanTheElementLimitAndWritesNothing) {
    Var({{"name", "f.p"}, {"system", "explode"}, {"source", std::string(size_t(kMaxArrayElements), ',')}});
    EXPECT_EQ(Store().Find("f.p.size"), nullptr);
    EXPECT_EQ(Store().Find("f.p.0"), nullptr);
    ASSERT_EQ(m_host.Errors().size(), 1u);
    EXPECT_EQ(m_host.Errors().back().message, LimitMessage(ELimit::ArrayElements));
}

// The count argument caps the pieces. ExplodeText returns true when the source would give more,
// and false after a full split. The same vector is passed each time and holds only the latest
// result, as the check after the escaped comma shows.
TEST(ExplodeText, StopsPastTheGivenPieceCount) {
    std::vector<std::string> pieces;
    EXPECT_FALSE(ExplodeText("a,b,c", ",", "\\", ECharset::Utf8, 3, pieces));
    EXPECT_EQ(pieces, (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_TRUE(ExplodeText("a,b,c", ",", "\\", ECharset::Utf8, 2, pieces));
    EXPECT_FALSE(ExplodeText("a\\,b", ",", "\\", ECharset::Utf8, 1, pieces));  // an escaped comma splits nothing
    EXPECT_EQ(pieces, (std::vector<std::string>{"a,b"}));
    // The limit the var tag applies, at its edge: one comma fewer is the last valid source.
    const std::string commas(size_t(kMaxArrayElements) - 1, ',');
    // kMaxArrayElements - 1 commas give exactly kMaxArrayElements pieces, which is still allowed.
    // One more comma goes past the cap.
    EXPECT_FALSE(ExplodeText(commas, ",", "\\", ECharset::Utf8, size_t(kMaxArrayElements), pieces));
    EXPECT_EQ(pieces.size(), size_t(kMaxArrayElements));
    EXPECT_TRUE(ExplodeText(commas + ",", ",", "\\", ECharset::Utf8, size_t(kMaxArrayElements), pieces));
}

// A data text one byte over kMaxTextBytes is refused with the text-limit message under the var
// command, and f.r keeps its earlier value.
TEST_F(CVarTagTest, DataPastTheTextLimitIsReportedAndStoresNothing) {
    Store().SetString("f.r", "before");
    Var({{"name", "f.r"}, {"data", std::string(kMaxTextBytes + 1, 'x')}});
    EXPECT_EQ(Store().GetString("f.r"), "before");
    ASSERT_EQ(m_host.Errors().size(), 1u);
    EXPECT_EQ(m_host.Errors().back().message, LimitMessage(ELimit::TextBytes));
    EXPECT_EQ(m_host.Errors().back().command, "var");
}

// Each case is split with the default comma and backslash escape unless it overrides them. An
// escape drops itself and keeps the next character literally, and a trailing lone escape vanishes.
// Every character listed in escape is an escape, and an empty escape list turns escaping off. The
// Shift_JIS case shows the tag splits with Shift_JIS rules, keeping a two-byte character whole.
TEST_F(CVarTagTest, ExplodeWritesAnArrayOfTexts) {
    const struct {
        CScriptBlock::CAttributes attributes;
        std::vector<std::string> pieces;
    } cases[] = {
        {{{"source", "a,b"}}, {"a", "b"}},
        {{{"source", "a\\,b,c"}}, {"a,b", "c"}},
        {{{"source", ","}}, {"", ""}},
        {{{"source", ""}}, {""}},
        {{{"source", "1,2"}}, {"1", "2"}},
        {{{"source", "a\\\\b"}}, {"a\\b"}},
        {{{"source", "a\\"}}, {"a"}},
        {{{"source", "a::b:"}, {"delimiter", "::"}}, {"a", "b", ""}},  // a cut-off delimiter matches
        {{{"source", "a\\\nb"}, {"delimiter", "\n"}}, {"a", "b"}},     // an escaped line feed stays a delimiter
        {{{"source", "a\\nb"}, {"delimiter", "n"}}, {"anb"}},
        {{{"source", "a/,b|c"}, {"escape", "/|"}}, {"a,bc"}},
        {{{"source", "a\\,b"}, {"escape", ""}}, {"a\\", "b"}},
        {{{"source", "a,b"}, {"delimiter", ""}}, {"a,b"}},  // an empty delimiter never matches
        {{{"source", "\x95\x5C,x"}}, {"\x95\x5C", "x"}},    // Shift_JIS trail byte 0x5C is no escape
    };
    for (const auto& c : cases) {
        CScriptBlock::CAttributes attributes{{"name", "f.p"}, {"system", "explode"}};
        attributes.insert(attributes.end(), c.attributes.begin(), c.attributes.end());
        Var(attributes);
        // Labels a failure with the first extra attribute's value.
        EXPECT_EQ(Array("f.p"), c.pieces) << c.attributes.front().second;
        // Numeric-looking pieces such as "1" are still stored as texts.
        EXPECT_TRUE(Store().Find("f.p.0")->IsString());
    }
    // explode writes only size and elements 0..n-1, so f.p.5 from an earlier, longer array
    // survives.
    Store().SetString("f.p.5", "older");
    Var({{"name", "f.p"}, {"system", "explode"}, {"source", "a,b"}});
    EXPECT_EQ(Store().GetString("f.p.5"), "older") << "elements of a longer array stay";
    // Without a source nothing is written, not even a size.
    Var({{"name", "f.q"}, {"system", "explode"}});
    EXPECT_EQ(Store().Find("f.q.size"), nullptr);
}

TEST(ExplodeText, StepsOverMultiByteCharactersOfTheGivenSet) {
    // In Shift_JIS 0x83 0x5C is one character; in UTF-8 the 0x5C is a backslash.
    EXPECT_EQ(ExplodeText("\x83\x5C,b", ",", "\\", ECharset::ShiftJis),
              (std::vector<std::string>{"\x83\x5C", "b"}));
    // Under UTF-8 the 0x5C escapes the comma, so the whole source stays one piece with the
    // backslash removed.
    EXPECT_EQ(ExplodeText("\x83\x5C,b", ",", "\\", ECharset::Utf8), (std::vector<std::string>{"\x83,b"}));
}

// The result is the tag name followed by each attribute name and value, comma-joined in the order
// they were set. Only commas inside values get a backslash. A tag without attributes yields just
// its name.
TEST(TagDataText, EscapesCommasInValuesOnly) {
    CScriptBlock tag("font", 3);
    tag.SetAttribute("face", "A,B");
    tag.SetAttribute("size", "24");
    EXPECT_EQ(TagDataText(tag), "font,face,A\\,B,size,24");
    EXPECT_EQ(TagDataText(CScriptBlock("r", 1)), "r");
}

}  // namespace
}  // namespace korvane

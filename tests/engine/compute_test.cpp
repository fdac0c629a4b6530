// Tests of CCompute: the expression language, its failures and its effects on the store.
#include "engine/expr/compute.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

#include "engine/expr/attribute_evaluation.h"
#include "engine/expr/korvane_variables.h"
#include "engine/script_limits.h"
#include "fs/charset.h"

namespace korvane {
namespace {

// The engine's store with the variables the cases below read.
class CComputeTest : public testing::Test {
protected:
    // The single quote is registered as the literal delimiter, because a store without quote
    // characters reads quotes as parts of names. The globals dirty flag is cleared last, so a test
    // can tell whether an expression itself marked a global.
    CComputeTest() {
        m_store.AddQuoteCharacter('\'');
        m_store.SetInt("f.i", 3);
        // These form a chain for the splice tests: f.i is 3, f.item3.hp is 42 and f.item42.hp is
        // 7.
        m_store.SetInt("f.item3.hp", 42);
        m_store.SetInt("f.item42.hp", 7);
        m_store.SetString("f.a.3", "three");
        m_store.SetString("f.s", "ab");
        // Both are stored as texts, so comparing them with 1 compares text: "1" matches, "01" does
        // not, yet f.text01+1 still adds to 2.
        m_store.SetString("f.text1", "1");
        m_store.SetString("f.text01", "01");
        m_store.SetInt("f.min", INT32_MIN);
        m_store.SetInt("f.max", INT32_MAX);
        // Holds a variable name, which a double dollar attribute reads through.
        m_store.SetString("f.ptr", "f.s");
        m_store.ClearGlobalsDirty();
    }

    CKorvaneVariables m_store;
};

// One expression and the text it must give; the empty text marks a malformed expression.
struct SCase {
    const char* expression;
    const char* result;
};

// All cases run against the same store, so variables that earlier cases create remain visible to
// later ones. The expression is streamed so that a failure names it.
void ExpectResults(CCompute& store, std::initializer_list<SCase> cases) {
    for (const SCase& c : cases) EXPECT_EQ(store.Compute(c.expression), c.result) << c.expression;
}

// Multiplication binds tighter than addition, then the comparisons, then equality, then && over
// ||. Division truncates toward zero, so 7/-2 is -3, and a remainder takes the dividend's sign:
// -7%3 is -1 and 7%-3 is 1. In 1+2<4==1, 3<4 gives 1, then 1==1 gives 1. Tabs and line breaks
// count as spaces.
TEST_F(CComputeTest, PrecedenceAndIntegerArithmetic) {
    ExpectResults(m_store, {
                               {"1+2*3", "7"},
                               {"(1+2)*3", "9"},
                               {"10-2-3", "5"},
                               {"2*3%4", "2"},
                               {"7/-2", "-3"},
                               {"-7%3", "-1"},
                               {"7%-3", "1"},
                               {"1+2<4==1", "1"},
                               {"0||1&&0", "0"},
                               {"1||0&&0", "1"},
                               {"1<2&&2<1||3>=3", "1"},
                               {"1 != 2", "1"},
                               {"2 >= 3", "0"},
                               {"2 <= 2", "1"},
                               {" \t1\r\n+\n2 ", "3"},
                           });
}

// Arithmetic wraps modulo 2^32: 65536*65536 is 2^32, which becomes 0, and INT32_MIN/-1 wraps back
// to INT32_MIN with remainder 0. Literals saturate instead, so 0xFFFFFFFF reads 2147483647 rather
// than -1, and a bare 0x reads 0.
TEST_F(CComputeTest, IntegersWrapAroundAndLiteralsSaturate) {
    ExpectResults(m_store, {
                               {"2147483647+1", "-2147483648"},
                               {"f.max+1", "-2147483648"},
                               {"f.min-1", "2147483647"},
                               {"65536*65536", "0"},
                               {"f.min/-1", "-2147483648"},  // wrap-around quotient
                               {"f.min%-1", "0"},
                               {"f.min/1", "-2147483648"},
                               {"99999999999", "2147483647"},
                               {"-99999999999", "-2147483647"},
                               {"0xFFFFFFFF", "2147483647"},
                               {"0x7fffffff", "2147483647"},
                               {"0x1F", "31"},
                               {"0X1f", "31"},
                               {"0x", "0"},
                               {"007", "7"},
                           });
}

// A literal's magnitude saturates at 2147483647 before its sign applies, so
// the smallest integer is written -2147483647-1; sums and differences wrap.
TEST_F(CComputeTest, LiteralsSaturateAtTheLargestIntegerBeforeTheirSign) {
    ExpectResults(m_store, {
                               {"2147483646", "2147483646"},
                               {"2147483647", "2147483647"},
                               {"2147483648", "2147483647"},  // one past the largest
                               {"-2147483647", "-2147483647"},
                               {"-2147483648", "-2147483647"},  // the smallest integer's digits
                               {"-2147483649", "-2147483647"},
                               {"-2147483647-1", "-2147483648"},
                               {"0x7FFFFFFE", "2147483646"},
                               {"0x7FFFFFFF", "2147483647"},
                               {"0x80000000", "2147483647"},  // one past, in hexadecimal
                               {"0x100000000", "2147483647"},
                               {"-0x7FFFFFFF", "-2147483647"},
                               {"-0x80000000", "-2147483647"},
                               {"1*2147483648", "2147483647"},
                               {"0-2147483648", "-2147483647"},  // binary minus: the literal alone saturates
                               {"2147483648+1", "-2147483648"},  // the saturated literal then wraps
                           });
}

// A concatenation longer than the text limit throws instead of allocating;
// the expression changes nothing it did not create.
TEST_F(CComputeTest, ConcatenationsStopAtTheTextLimit) {
    // The first case reaches kMaxTextBytes exactly and must fit; the second exceeds it by one byte
    // and must throw.
    const struct {
        size_t left;
        size_t right;
        bool fits;
    } cases[] = {
        {kMaxTextBytes - 1, 1, true},
        {kMaxTextBytes - 1, 2, false},
    };
    for (const auto& c : cases) {
        // Both operands are reset on each pass, so the second case never sees the first case's
        // lengths.
        m_store.SetString("f.left", std::string(c.left, 'a'));
        m_store.SetString("f.right", std::string(c.right, 'b'));
        if (c.fits) {
            EXPECT_EQ(m_store.Compute("f.left+f.right").size(), c.left + c.right);
        } else {
            try {
                m_store.Compute("f.left+f.right");
                ADD_FAILURE() << c.left << "+" << c.right << " bytes did not throw";
            } catch (const CScriptLimitError& error) {
                EXPECT_EQ(error.Limit(), ELimit::TextBytes);
            }
            // After the throw, f.left keeps its length, which shows the failed concatenation wrote
            // nothing into an operand.
            EXPECT_EQ(m_store.GetString("f.left").size(), c.left);
        }
    }
}

// A sign is accepted only directly before a number literal, with spaces allowed between them.
// Before another sign, a name or a parenthesis, it makes the whole expression malformed. So 1--1
// is binary minus followed by the literal -1, while - -5 and -(1) give the empty text.
TEST_F(CComputeTest, UnarySignsOnlyBeforeNumberLiterals) {
    ExpectResults(m_store, {
                               {"-5", "-5"},
                               {"+5", "5"},
                               {"- 5", "-5"},
                               {"1--1", "2"},
                               {"1*-2", "-2"},
                               {"1-+2", "-1"},
                               {"-0x10", "-16"},
                               {"*5", ""},
                               {"1*/2", ""},
                               {"- -5", ""},
                               {"-x", ""},
                               {"-(1)", ""},
                               {"+f.i", ""},
                           });
}

// Plus concatenates unless both operands read as numbers: '1'+'2' adds to 3 and '0x10'+1 gives 17,
// but ' 1' keeps its leading space and stays text. Minus and && read text as a number, with
// non-numeric text reading 0, so '5'-'abc' is 5. A text compared with a number compares as text,
// so 1=='01' is 0. The backslash escapes a quote or another backslash.
TEST_F(CComputeTest, TextsAndNumbersMeet) {
    ExpectResults(m_store, {
                               {"'a'+'b'", "ab"},
                               {"'a'+1", "a1"},
                               {"1+'a'", "1a"},
                               {"'1'+'2'", "3"},
                               {"'0x10'+1", "17"},
                               {"'-'+1", "1"},  // a lone minus sign is numeric and reads 0
                               {"' 1'+1", " 11"},
                               {"'5'-'abc'", "5"},
                               {"1 && 'x'", "0"},
                               {"1 == '1'", "1"},
                               {"1 == '01'", "0"},
                               {"1 <= '01'", "1"},
                               {"'abc' < 'abd'", "0"},
                               {"'abc' == 'abc'", "1"},
                               {"'abc' != 'abd'", "1"},
                               {"f.text1 == 1", "1"},   // a text variable compares as text
                               {"f.text01 == 1", "0"},
                               {"f.text01 + 1", "2"},
                               {"f.i == 3", "1"},
                               {"'it\\'s'", "it's"},
                               {"'a\\\\b'", "a\\b"},
                               {"'\"'", "\""},  // the double quote is no delimiter
                               {"''", ""},
                           });
}

// Division by zero, two operands without an operator, stray bytes and unterminated literals all
// give the empty text, never a partial value. Both sides of && are evaluated, so a zero divisor on
// the right fails even when the left side is 0.
TEST_F(CComputeTest, MalformedExpressionsGiveTheEmptyText) {
    ExpectResults(m_store, {
                               {"", ""},
                               {"   ", ""},
                               {"1/0", ""},
                               {"1%0", ""},
                               {"0 && 1/0", ""},  // both sides are evaluated
                               {"2 3", ""},
                               {"1x", ""},
                               {"00x1", ""},
                               {"0xg", ""},
                               {"'a' 'b'", ""},
                               {"1 'a'", ""},
                               {"f.i 1", ""},
                               {"f.i f.i", ""},
                               {"2(3)", ""},
                               {"(2)3", ""},
                               {"(1 2)", ""},
                               {"()", ""},
                               {"1+", ""},
                               {"1 & 1", ""},  // a single ampersand names a variable
                               {"1 | 1", ""},
                               {"1 = 1", ""},
                               {"'abc", ""},  // an unterminated literal is dropped
                               {"1+'abc", ""},
                               {"'abc\\", ""},
                               {")", ""},
                           });
}

// An unclosed parenthesis closes at the end of input. An unmatched ')' ends the expression, and
// whatever follows it is never read, even when it is malformed.
TEST_F(CComputeTest, ParenthesesEndTheirExpression) {
    ExpectResults(m_store, {
                               {"((1))", "1"},
                               {"(1+2", "3"},  // runs to the end
                               {"1+(2", "3"},
                               {"1+2)+5", "3"},  // the rest after an unmatched ')' is ignored
                               {"1)garbage 'x", "1"},
                               {"(f.s)+'x'", "abx"},
                           });
}

// A parenthesis directly after a name evaluates its contents and splices the result text into the
// name, so f.item(f.i).hp reads f.item3.hp. Splices nest, and a failing splice fails the whole
// expression.
TEST_F(CComputeTest, IdentifiersSpliceSubExpressions) {
    ExpectResults(m_store, {
                               {"f.item(f.i).hp", "42"},
                               {"f.a.(f.i)", "three"},
                               {"f.item(f.item(f.i).hp).hp", "7"},
                               {"f.item(1+2).hp*2", "84"},
                               {"f.item(f.i).hp+f.i", "45"},
                               {"f.item(1/0).hp", ""},
                               {"f.item(f.i", "0"},  // the splice runs to the end: f.item3
                           });
    // The unclosed splice in the last case created f.item3 with 0, because an unknown name is
    // created when it is read.
    EXPECT_NE(m_store.Find("f.item3"), nullptr);
}

// = and a lone ! form no operator, so their bytes stay part of the name: a+=1 is one unknown
// variable that reads 0. != is an operator, so f.i!=3 compares 3 with 3, gives 0 and creates no
// f.i! variable.
TEST_F(CComputeTest, OperatorBytesThatAreNoOperatorBelongToTheName) {
    ExpectResults(m_store, {{"a+=1", "0"}, {"f.x=1", "0"}, {"!x", "0"}, {"f.i!=3", "0"}});
    for (const char* name : {"a+=1", "f.x=1", "!x"}) EXPECT_NE(m_store.Find(name), nullptr) << name;
    EXPECT_EQ(m_store.Find("f.i!"), nullptr);
}

// Reading an unknown name creates it as the integer 0. Only a g. name sets the globals dirty flag,
// and a name after the point where the scan failed is never created.
TEST_F(CComputeTest, UnknownVariablesAreCreatedWithZero) {
    EXPECT_EQ(m_store.Compute("f.new + 1"), "1");
    ASSERT_NE(m_store.Find("f.new"), nullptr);
    EXPECT_FALSE(m_store.Find("f.new")->IsString());
    EXPECT_FALSE(m_store.IsGlobalsDirty());
    EXPECT_EQ(m_store.Compute("g.new"), "0");
    EXPECT_NE(m_store.Find("g.new"), nullptr);
    EXPECT_TRUE(m_store.IsGlobalsDirty());
    // The scan stops at the first malformation: later names are not read.
    EXPECT_EQ(m_store.Compute("2 3 f.later"), "");
    EXPECT_EQ(m_store.Find("f.later"), nullptr);
}

// The pushed scope shadows the outer x. Reads see its text "1", which still adds as the number 1,
// and popping the scope brings back the outer integer 2.
TEST_F(CComputeTest, ReadsSeeTheTopScope) {
    m_store.SetInt("x", 2);
    m_store.PushScope();
    m_store.TopScope()->SetString("x", "1");
    EXPECT_EQ(m_store.Compute("x"), "1");
    EXPECT_EQ(m_store.Compute("x+1"), "2");
    EXPECT_EQ(m_store.Compute("x=='1'"), "1");
    m_store.PopScope();
    EXPECT_EQ(m_store.Compute("x"), "2");
}

// The first check shows concatenation builds a new text and leaves f.s as it was. The 2000-term
// chain checks that a long run of concatenations yields all 4000 bytes.
TEST_F(CComputeTest, ConcatenationLeavesItsOperandsAlone) {
    EXPECT_EQ(m_store.Compute("f.s+f.s+'c'+f.s"), "ababcab");
    EXPECT_EQ(m_store.GetString("f.s"), "ab");
    std::string chain = "''";
    std::string expected;
    for (int i = 0; i < 2000; ++i) {
        chain += "+'xy'";
        expected += "xy";
    }
    EXPECT_EQ(m_store.Compute(chain), expected);
}

// Exactly kMaxExpressionDepth parentheses still evaluate, and one more gives the empty text;
// 100000 open parentheses fail without exhausting the stack. Splices count toward the same depth.
// In the last case the depth of each group is counted on its own, so two groups at the limit side
// by side give 3+3.
TEST_F(CComputeTest, NestingIsBoundedInsteadOfOverflowingTheStack) {
    const int limit = CCompute::kMaxExpressionDepth;
    auto nested = [](int depth, const std::string& inner) {
        return std::string(size_t(depth), '(') + inner + std::string(size_t(depth), ')');
    };
    EXPECT_EQ(m_store.Compute(nested(limit, "1+1")), "2");
    EXPECT_EQ(m_store.Compute(nested(limit + 1, "1+1")), "");
    EXPECT_EQ(m_store.Compute(std::string(100000, '(')), "");
    std::string splices = "f.i";
    for (int i = 0; i < limit + 1; ++i) splices = "f.a(" + splices + ")";
    EXPECT_EQ(m_store.Compute(splices), "");
    EXPECT_EQ(m_store.Compute(nested(limit, "f.i") + "+" + nested(limit, "f.i")), "6");
}

// Ten thousand chained operators are not bounded by the nesting depth. The minus chain gives
// -10000, which shows the terms group from the left.
TEST_F(CComputeTest, LongExpressionsEvaluateLeftToRight) {
    std::string sum = "0";
    std::string difference = "0";
    for (int i = 0; i < 10000; ++i) {
        sum += "+1";
        difference += "-1";
    }
    EXPECT_EQ(m_store.Compute(sum), "10000");
    EXPECT_EQ(m_store.Compute(difference), "-10000");
}

// Each CCompute keeps the engine character set active when it was built. The Shift_JIS store is
// created inside a scope that ends before it is used, while UTF-8 is active.
TEST(CCompute, LiteralsAreSteppedByTheCharacterSetCapturedAtConstruction) {
    // "表" in Shift_JIS is 0x95 0x5C: its trail byte is a backslash.
    const std::string literal = "'\x95\x5C'";
    std::unique_ptr<CCompute> sjis;
    {
        CEngineCharsetScope charset(ECharset::ShiftJis);
        sjis = std::make_unique<CCompute>();
    }
    CEngineCharsetScope charset(ECharset::Utf8);
    CCompute utf8;
    // A fresh CCompute has no quote characters, so both stores need the single quote.
    for (CCompute* store : {sjis.get(), &utf8}) store->AddQuoteCharacter('\'');
    // Shift_JIS steps over the two-byte character as a whole, so its trail backslash escapes
    // nothing and the literal closes at the second quote.
    EXPECT_EQ(sjis->Compute(literal), "\x95\x5C");
    EXPECT_EQ(sjis->Compute(literal + "+'x'"), "\x95\x5Cx");
    // In UTF-8 the lone 0x95 is a character of its own and the backslash escapes the quote.
    EXPECT_EQ(utf8.Compute(literal), "");
    // A Shift_JIS name whose trail byte is '|' ("ポ" = 0x83 0x7C) stays one name.
    EXPECT_EQ(sjis->Compute("f.\x83\x7C||1"), "1");
    EXPECT_NE(sjis->Find("f.\x83\x7C"), nullptr);
}

// With no quote characters, 'a' is a variable name, created with 0. Once the double quote is
// added, only double quotes delimit text, and 'b' stays a name that concatenates as 0.
TEST(CCompute, WithoutQuoteCharactersQuotesAreNames) {
    CCompute store;
    EXPECT_EQ(store.Compute("'a'"), "0");
    EXPECT_NE(store.Find("'a'"), nullptr);
    store.AddQuoteCharacter('"');
    EXPECT_EQ(store.Compute("\"a\"+'b'"), "a0");
    EXPECT_EQ(store.QuoteCharacters(), std::vector<uint8_t>{'"'});
}

// Each leading dollar evaluates the rest once more: $1+2 gives 3, and $$f.ptr first reads the text
// f.s, then evaluates it to ab. A value without a leading dollar is returned unchanged, a dollar
// that is not leading stays plain text, and dollars alone give the empty text.
TEST_F(CComputeTest, DollarSignsEvaluateAttributesThatManyTimes) {
    m_store.SetString("f.expr", "1+2");
    const struct {
        const char* value;
        const char* result;
    } cases[] = {
        {"$1+2", "3"},
        {"$$f.ptr", "ab"},   // the variable whose name f.ptr holds
        {"$f.ptr", "f.s"},
        {"$$f.expr", "3"},
        {"$$$f.ptr", "0"},   // "ab" names an unknown variable
        {"plain text", "plain text"},
        {"1+$2", "1+$2"},
        {"", ""},
        {"$", ""},
        {"$$$$", ""},
        {"$1/0", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(EvaluateAttribute(m_store, c.value), c.result) << c.value;
    // Only dollars before the first other byte are counted, so the trailing one in $$x$ is not.
    EXPECT_EQ(LeadingDollarCount("$$x$"), 2u);
    EXPECT_EQ(LeadingDollarCount("x"), 0u);
}

}  // namespace
}  // namespace korvane

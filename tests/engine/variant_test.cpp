// Tests of CVariant: the two representations, their conversions and the numeric test.
#include "engine/expr/variant.h"

#include <gtest/gtest.h>

#include <climits>
#include <string>

namespace korvane {
namespace {

// A default value is the integer 0, which prints as "0" and counts as numeric.
TEST(CVariant, StartsAsTheIntegerZero) {
    CVariant value;
    EXPECT_FALSE(value.IsString());
    EXPECT_EQ(value.GetInt(), 0);
    EXPECT_EQ(value.GetString(), "0");
    EXPECT_TRUE(value.IsNumeric());
}

TEST(CVariant, FormatsIntegersInPlainSignedDecimal) {
    const struct {
        int32_t number;
        const char* text;
    } cases[] = {{-5, "-5"}, {0, "0"}, {123, "123"}, {INT32_MIN, "-2147483648"}, {INT32_MAX, "2147483647"}};
    for (const auto& c : cases) {
        CVariant value;
        value.SetInt(c.number);
        EXPECT_EQ(value.GetString(), c.text);
        EXPECT_FALSE(value.IsString());
    }
}

// Parsing skips leading whitespace, takes an optional sign and decimal digits up to the first
// non-digit, and builds an unsigned 32-bit value. Past 4294967295 the value is capped there, read
// as -1, and the sign is ignored. Otherwise a minus negates modulo 2^32, so "-4294967295" gives 1.
// Hexadecimal applies only when the text itself starts with 0x or 0X. TextToInt must agree with
// GetInt, and the stored text must stay as given.
TEST(CVariant, ReadsTextsAsUnsignedThirtyTwoBitNumbers) {
    const struct {
        const char* text;
        int32_t number;
    } cases[] = {
        {"-5", -5},
        {"12abc", 12},
        {"99999999999", -1},   // beyond 32 bits: 4294967295
        {"-99999999999", -1},  // the overflow wins over the sign
        {"4294967295", -1},
        {"4294967296", -1},
        {"-4294967295", 1},  // negated modulo 2^32
        {"2147483648", INT32_MIN},
        {"0x10", 16},
        {"0X1f", 31},
        {"0x", 0},
        {"0xg", 0},
        {"0xFFFFFFFF", -1},
        {"0x100000000", -1},
        {" 0x10", 0},  // only a text that begins with 0x is hexadecimal
        {"-0x10", 0},
        {" \t\n42", 42},
        {"+7", 7},
        {"- 7", 0},
        {"abc", 0},
        {"", 0},
        {"007", 7},
    };
    for (const auto& c : cases) {
        CVariant value;
        value.SetString(c.text);
        EXPECT_EQ(value.GetInt(), c.number) << c.text;
        EXPECT_EQ(TextToInt(c.text), c.number) << c.text;
        EXPECT_TRUE(value.IsString());
        EXPECT_EQ(value.GetString(), c.text) << "the text stays authoritative";
    }
}

// Each setter discards the cached form of the other representation, so no stale number or text is
// returned.
TEST(CVariant, SettersReplaceTheCachedOtherRepresentation) {
    CVariant value;
    value.SetString("12");
    EXPECT_EQ(value.GetInt(), 12);
    value.SetString("34");
    EXPECT_EQ(value.GetInt(), 34);
    value.SetInt(56);
    EXPECT_FALSE(value.IsString());
    EXPECT_EQ(value.GetString(), "56");
    value.SetInt(-7);
    EXPECT_EQ(value.GetString(), "-7");
    value.SetString("x");
    EXPECT_EQ(value.GetInt(), 0);
    EXPECT_EQ(value.GetString(), "x");
}

// A numeric text is a minus followed by decimal digits, possibly none, or 0x/0X with hex digits,
// possibly none. Plus signs, spaces, a sign before 0x and trailing characters all fail it, and so
// does the empty text.
TEST(CVariant, NumericTexts) {
    const struct {
        const char* text;
        bool numeric;
    } cases[] = {
        {"0", true},      {"-12", true},  {"007", true},   {"-", true},    {"0x", true},    {"0X", true},
        {"0xAbC9", true}, {"", false},    {"+1", false},   {" 1", false},  {"1 ", false},   {"1.5", false},
        {"-0x1", false},  {"0xg", false}, {"--1", false},  {"x", false},   {"12abc", false}, {"0x1 ", false},
    };
    for (const auto& c : cases) {
        CVariant value;
        value.SetString(c.text);
        EXPECT_EQ(value.IsNumeric(), c.numeric) << '"' << c.text << '"';
        EXPECT_EQ(IsNumericText(c.text), c.numeric) << '"' << c.text << '"';
    }
}

// EqualsInt needs a numeric value: "abc" reads as 0 but still does not equal 0.
TEST(CVariant, EqualsIntNeedsANumericValue) {
    CVariant padded;
    padded.SetString("05");
    EXPECT_TRUE(padded.EqualsInt(5));
    EXPECT_FALSE(padded.EqualsInt(6));
    CVariant word;
    word.SetString("abc");  // reads as 0 but is not numeric
    EXPECT_FALSE(word.EqualsInt(0));
    CVariant number(5);
    EXPECT_TRUE(number.EqualsInt(5));
}

// TakeString returns the text and leaves the integer 0. On an integer value it returns the
// formatted number.
TEST(CVariant, TakeStringMovesTheTextOut) {
    CVariant text(std::string("long enough to live on the heap, not in the string"));
    EXPECT_EQ(text.TakeString(), "long enough to live on the heap, not in the string");
    EXPECT_FALSE(text.IsString());
    EXPECT_EQ(text.GetString(), "0");
    CVariant number(42);
    EXPECT_EQ(number.TakeString(), "42");
}

}  // namespace
}  // namespace korvane

// Tests of the decimal reading rule shared by scripts and configuration.
#include "base/text_number.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

// Leading whitespace, newlines included, is skipped and one sign is taken. Digits are read up to
// the first non-digit, and text that cannot be read gives 0. Values past the int32 range clamp to
// its limits, so "2147483648" gives 2147483647.
TEST(DecimalInt, ReadsTheLeadingDecimalNumber) {
    struct SCase {
        const char* text;
        int32_t expected;
    } cases[] = {
        {"", 0},          {"abc", 0},      {"12", 12},         {"  \t42", 42},
        {"-7", -7},       {"+8", 8},       {"--1", 0},         {"1024x", 1024},
        {"0x10", 0},      {"3.9", 3},      {" - 5", 0},        {"2147483647", 2147483647},
        {"2147483648", 2147483647},        {"-2147483648", -2147483647 - 1},
        {"-99999999999999999999", -2147483647 - 1},            {"\n12", 12},
    };
    for (const SCase& c : cases) EXPECT_EQ(DecimalInt(c.text), c.expected) << '"' << c.text << '"';
}

// Only the plain decimal-point form is read. The exponent in " 2.5e3" is ignored, giving 2.5, and
// a leading letter gives 0.
TEST(DecimalReal, ReadsADecimalPointNumber) {
    struct SCase {
        const char* text;
        double expected;
    } cases[] = {
        {"", 0.0}, {"1.5", 1.5}, {"-.25", -0.25}, {"3.", 3.0}, {" 2.5e3", 2.5}, {"x1", 0.0},
    };
    for (const SCase& c : cases) EXPECT_DOUBLE_EQ(DecimalReal(c.text), c.expected) << '"' << c.text << '"';
}

// Any text other than exactly "0" counts as true, including an empty string, "00" and "false".
TEST(FlagValue, IsFalseExactlyForZero) {
    EXPECT_FALSE(FlagValue("0"));
    EXPECT_TRUE(FlagValue(""));
    EXPECT_TRUE(FlagValue("00"));
    EXPECT_TRUE(FlagValue("false"));
}

}  // namespace
}  // namespace korvane

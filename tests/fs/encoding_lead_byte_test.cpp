// The lead-byte rule every byte scanner uses, for the three character sets.
#include <gtest/gtest.h>

#include "fs/charset.h"

namespace korvane {
namespace {

struct CLeadCase {
    ECharset charset;
    uint8_t byte;
    bool lead;
    int trail;
};

TEST(IsLeadByte, FollowsTheRangesOfEachCharacterSet) {
    const CLeadCase cases[] = {
        // Shift_JIS: 0x81..0x9F and 0xE0..0xFC, one trail byte.
        {ECharset::ShiftJis, 0x41, false, 0}, {ECharset::ShiftJis, 0x7F, false, 0},
        {ECharset::ShiftJis, 0x80, false, 0}, {ECharset::ShiftJis, 0x81, true, 1},
        {ECharset::ShiftJis, 0x9F, true, 1},  {ECharset::ShiftJis, 0xA0, false, 0},
        {ECharset::ShiftJis, 0xA1, false, 0}, {ECharset::ShiftJis, 0xDF, false, 0},
        {ECharset::ShiftJis, 0xE0, true, 1},  {ECharset::ShiftJis, 0xFC, true, 1},
        {ECharset::ShiftJis, 0xFD, false, 0}, {ECharset::ShiftJis, 0xFF, false, 0},
        // EUC-JP: 0x8E and 0xA1..0xF4; 0x8F is not a lead byte.
        {ECharset::EucJp, 0x7F, false, 0}, {ECharset::EucJp, 0x8D, false, 0},
        {ECharset::EucJp, 0x8E, true, 1},  {ECharset::EucJp, 0x8F, false, 0},
        {ECharset::EucJp, 0xA0, false, 0}, {ECharset::EucJp, 0xA1, true, 1},
        {ECharset::EucJp, 0xF4, true, 1},  {ECharset::EucJp, 0xF5, false, 0},
        {ECharset::EucJp, 0xFE, false, 0},
        // UTF-8: every byte with the top bit; stray continuations stand alone.
        {ECharset::Utf8, 0x00, false, 0}, {ECharset::Utf8, 0x7F, false, 0},
        {ECharset::Utf8, 0x80, true, 0},  {ECharset::Utf8, 0xBF, true, 0},
        {ECharset::Utf8, 0xC0, true, 1},  {ECharset::Utf8, 0xDF, true, 1},
        {ECharset::Utf8, 0xE0, true, 2},  {ECharset::Utf8, 0xEF, true, 2},
        {ECharset::Utf8, 0xF0, true, 3},  {ECharset::Utf8, 0xF7, true, 3},
        {ECharset::Utf8, 0xF8, true, 4},  {ECharset::Utf8, 0xFC, true, 5},
        {ECharset::Utf8, 0xFE, true, 6},  {ECharset::Utf8, 0xFF, true, 7},
    };
    for (const CLeadCase& c : cases) {
        int trail = -1;
        EXPECT_EQ(IsLeadByte(c.byte, c.charset, &trail), c.lead)
            << "charset " << int(c.charset) << " byte " << int(c.byte);
        EXPECT_EQ(trail, c.trail) << "charset " << int(c.charset) << " byte " << int(c.byte);
    }
}

TEST(IsLeadByte, NoByteBelow0x80IsALeadInAnySet) {
    for (ECharset charset : {ECharset::ShiftJis, ECharset::EucJp, ECharset::Utf8}) {
        for (int byte = 0; byte < 0x80; ++byte) {
            EXPECT_FALSE(IsLeadByte(uint8_t(byte), charset)) << int(charset) << " " << byte;
        }
    }
}

TEST(CharLength, StopsAtTheEndOfTheText) {
    EXPECT_EQ(CharLength("\x82\xA0" "a", 0, ECharset::ShiftJis), 2u);
    EXPECT_EQ(CharLength("a\x82", 1, ECharset::ShiftJis), 1u);
    EXPECT_EQ(CharLength("\xE3\x81", 0, ECharset::Utf8), 2u);
    EXPECT_EQ(CharLength("\xFF", 0, ECharset::Utf8), 1u);
    // A Shift_JIS trail byte that looks like '\' is stepped over with its lead.
    EXPECT_EQ(CharLength("\x95\x5C", 0, ECharset::ShiftJis), 2u);
}

}  // namespace
}  // namespace korvane

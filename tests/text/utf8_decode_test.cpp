// DecodeUtf8: well-formed characters and the replacement of malformed bytes.
#include "text/utf8_decode.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace korvane {
namespace {

std::vector<char32_t> DecodeAll(std::string_view text) {
    std::vector<char32_t> out;
    for (size_t pos = 0; pos < text.size();) {
        const size_t before = pos;
        out.push_back(DecodeUtf8(text, pos));
        EXPECT_GT(pos, before);
        EXPECT_LE(pos, text.size());
    }
    return out;
}

TEST(DecodeUtf8, DecodesEveryLengthAndReplacesMalformedBytes) {
    const char32_t R = kReplacementCharacter;
    struct SCase {
        std::string bytes;
        std::vector<char32_t> expected;
    };
    const SCase cases[] = {
        {"A", {U'A'}},
        {"\xC3\xA9", {0xE9}},
        {"\xE3\x81\x82", {0x3042}},                    // あ
        {"\xF0\x9F\x98\x80", {0x1F600}},               // four bytes
        {"\xEF\xBF\xBD", {0xFFFD}},                    // a real U+FFFD
        {"\x80" "A", {R, U'A'}},                       // stray continuation
        {"\xE3\x81", {R, R}},                          // cut off at the end
        {"\xE3\x41\x82", {R, U'A', R}},                // broken in the middle
        {"\xC0\xAF", {R, R}},                          // overlong '/'
        {"\xE0\x80\x80", {R, R, R}},                   // overlong NUL
        {"\xED\xA0\x80", {R, R, R}},                   // surrogate
        {"\xF4\x90\x80\x80", {R, R, R, R}},            // past U+10FFFF
        {"\xF4\x8F\xBF\xBF", {0x10FFFF}},              // the last code point
        {"\xFF\xFE", {R, R}},
        {std::string("a\0b", 3), {U'a', 0, U'b'}},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(DecodeAll(c.bytes), c.expected) << testing::PrintToString(c.bytes);
    }
}

}  // namespace
}  // namespace korvane

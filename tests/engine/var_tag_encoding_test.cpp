// Tests of the var tag's encoding functions and the text codings behind them.
#include <gtest/gtest.h>

#include <string>

#include "engine/vars/web_text.h"
#include "engine_test_util.h"
#include "fs/encoding.h"

namespace korvane {
namespace {

// "日本語" in the encodings the conversions name.
const std::string kUtf8 = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E";
const std::string kSjis = "\x93\xFA\x96\x7B\x8C\xEA";
const std::string kEuc = "\xC6\xFC\xCB\xDC\xB8\xEC";

class CVarEncodingTest : public testing::Test {
protected:
    // Resets f.r to "unchanged" before each call, so a call that fails without writing shows up.
    // It also puts name=f.r first, so every function writes to the same variable.
    std::string Run(const CScriptBlock::CAttributes& attributes) {
        Store().SetString("f.r", "unchanged");
        CScriptBlock::CAttributes all{{"name", "f.r"}};
        all.insert(all.end(), attributes.begin(), attributes.end());
        RunVar(m_host, all);
        return Store().GetString("f.r");
    }
    CKorvaneVariables& Store() { return m_host.Variables(); }

    CFakeVarHost m_host;
};

// The cases fix the order of the checks. A missing to is reported first, even when a source is
// given. A missing source comes next, even when to is unknown. Only with both present is to
// validated, and case-sensitively, so UTF8 is rejected.
TEST_F(CVarEncodingTest, ConvertEncodingReportsItsThreeErrorsInOrder) {
    const struct {
        CScriptBlock::CAttributes attributes;
        const char* error;
    } cases[] = {
        {{{"system", "convert_encoding"}}, "変換先文字コード(to)の指定がありません。"},
        {{{"system", "convert_encoding"}, {"source", "x"}}, "変換先文字コード(to)の指定がありません。"},
        {{{"system", "convert_encoding"}, {"to", "utf8"}}, "変換元(source)の指定がありません。"},
        {{{"system", "convert_encoding"}, {"to", "latin1"}}, "変換元(source)の指定がありません。"},
        {{{"system", "convert_encoding"}, {"to", "latin1"}, {"source", "x"}}, "変換先文字コード(to)の指定が不正です。"},
        {{{"system", "convert_encoding"}, {"to", "UTF8"}, {"source", "x"}}, "変換先文字コード(to)の指定が不正です。"},
    };
    for (const auto& c : cases) {
        size_t before = m_host.Errors().size();
        EXPECT_EQ(Run(c.attributes), "unchanged");
        ASSERT_EQ(m_host.Errors().size(), before + 1);
        // The expected UTF-8 literals go through FromUtf8 to match the form in which the host
        // stores its messages.
        EXPECT_EQ(m_host.Errors().back().message, FromUtf8(c.error));
    }
}

// Without from, or with a from that is not a known name such as latin1, the encoding of the source
// is detected. ASCII input passes into jis unchanged, and converting to the same encoding returns
// the input.
TEST_F(CVarEncodingTest, ConvertEncodingConvertsFromANamedOrDetectedEncoding) {
    const struct {
        const char* from;  // nullptr: absent
        const char* to;
        std::string source;
        std::string result;
    } cases[] = {
        {"sjis", "utf8", kSjis, kUtf8},
        {"utf8", "sjis", kUtf8, kSjis},
        {"euc", "sjis", kEuc, kSjis},
        {"sjis", "euc", kSjis, kEuc},
        {nullptr, "sjis", kUtf8, kSjis},
        {"latin1", "utf8", kEuc, kUtf8},  // an unknown name is detected too
        {"utf8", "jis", "abc", "abc"},
        {"sjis", "sjis", kSjis, kSjis},
    };
    for (const auto& c : cases) {
        CScriptBlock::CAttributes attributes{{"system", "convert_encoding"}, {"to", c.to}, {"source", c.source}};
        if (c.from) attributes.emplace_back("from", c.from);
        EXPECT_EQ(Run(attributes), c.result) << (c.from ? c.from : "detected") << " -> " << c.to;
    }
    // A successful conversion logs nothing, across all eight cases.
    EXPECT_TRUE(m_host.Errors().empty());
}

// The shortcut functions give the same bytes as the matching convert_encoding cases above.
TEST_F(CVarEncodingTest, ToUtf8AndToSjis) {
    EXPECT_EQ(Run({{"system", "to_utf8"}, {"source", kSjis}}), kUtf8);
    EXPECT_EQ(Run({{"system", "to_sjis"}, {"source", kUtf8}}), kSjis);
}

// Decimal and hex references (x or X) become UTF-8. Whatever single character follows the number
// is dropped, semicolon or not, so "&#66abc" loses its a. Values wrap to 16 bits: 65601 − 65536 =
// 65, which gives A. A lone surrogate becomes ?, and a reference without valid digits is copied
// unchanged.
TEST_F(CVarEncodingTest, CharacterReferencesBecomeUtf8) {
    const struct {
        std::string source;
        std::string result;
    } cases[] = {
        {"&#12354;", "\xE3\x81\x82"},  // あ
        {"&#x3042;", "\xE3\x81\x82"},
        {"&#X3042;!", "\xE3\x81\x82!"},
        {"A&#66;C", "ABC"},
        {"&#66", "B"},           // nothing to drop at the end
        {"&#66abc", "Bbc"},      // the one character after the number is dropped
        {"&#65601;", "A"},       // 65601 = 65536 + 65, one 16-bit unit
        {"&#;x", "&#;x"},        // no digits: copied
        {"&#x;", "&#x;"},
        {"&#xg;", "&#xg;"},
        {"&x41;", "&x41;"},
        {"&&#65;", "&A"},
        {"&#56256;", "?"},  // a lone high surrogate
        {"&#65\x82\xA0z", "Az"},  // the dropped character is a whole Shift_JIS character
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({{"system", "character_reference_to_utf8"}, {"source", c.source}}), c.result) << c.source;
    }
}

// Only letters, digits and -._~ stay literal. Every other byte, space included, becomes %XX with
// upper-case hex, and bytes above 0x7F are encoded one byte at a time.
TEST_F(CVarEncodingTest, UrlEncodeAndDecode) {
    EXPECT_EQ(Run({{"system", "url_encode"}, {"source", "Az09-._~ /+%\xFF\x82\xA0"}}),
              "Az09-._~%20%2F%2B%25%FF%82%A0");
    const struct {
        const char* source;
        std::string result;
    } decoded[] = {
        {"a+b%41%4a%4A", "a bAJJ"},
        {"%", "%"},
        {"%4", "%4"},     // fewer than two bytes after "%": kept
        {"a%", "a%"},
        {"%zz", "%zz"},   // not hexadecimal: kept
        {"%4g1", "%4g1"},
        {"%%41", "%A"},
        {"%00", std::string(1, '\0')},
        {"%FF", "\xFF"},
    };
    // Decoding turns + into a space and accepts either case of hex. It keeps any % that is not
    // followed by two hex digits: in "%%41" the first % is kept and %41 still decodes. %00 yields
    // a real zero byte inside the string.
    for (const auto& c : decoded) EXPECT_EQ(Run({{"system", "url_decode"}, {"source", c.source}}), c.result) << c.source;
}

// The output is padded with = to a multiple of four characters: one input byte gives two = and two
// bytes give one. Empty input stays empty.
TEST_F(CVarEncodingTest, Base64Encode) {
    const struct {
        const char* source;
        const char* result;
    } cases[] = {{"", ""},         {"f", "Zg=="},         {"fo", "Zm8="},         {"foo", "Zm9v"},
                 {"foob", "Zm9vYg=="}, {"fooba", "Zm9vYmE="}, {"foobar", "Zm9vYmFy"}, {"\xFF\xFE", "//4="}};
    for (const auto& c : cases) EXPECT_EQ(Run({{"system", "base64_encode"}, {"source", c.source}}), c.result);
}

// The 20-byte and 80-byte keys give a digest. The 19-byte and empty keys leave f.r empty rather
// than "unchanged", so a short key still writes a result, just an empty one.
TEST_F(CVarEncodingTest, HmacSha1NeedsATwentyByteKey) {
    // RFC 2202 test cases 1 and 6 (a key longer than the block is hashed first).
    const struct {
        std::string key;
        std::string message;
        const char* result;
    } cases[] = {
        {std::string(20, '\x0b'), "Hi There", "thcxhlUFcmTii8C2+zeMjvFGvgA="},
        {std::string(80, '\xaa'), "Test Using Larger Than Block-Size Key - Hash Key First",
         "qkrl4VJy0A6VcFY3zoo7Ve1AIRI="},
        {std::string(19, '\x0b'), "Hi There", ""},
        {"", "Hi There", ""},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Run({{"system", "hmac_sha1_base64"}, {"key", c.key}, {"message", c.message}}), c.result)
            << c.key.size() << "-byte key";
    }
    // The expected digest ends in a zero byte, so the std::string is built with an explicit length
    // of 20. Built from the bare literal, it would stop at that byte and hold only 19.
    EXPECT_EQ(HmacSha1(std::string(20, '\x0b'), "Hi There"),
              std::string("\xb6\x17\x31\x86\x55\x05\x72\x64\xe2\x8b\xc0\xb6\xfb\x37\x8c\x8e\xf1\x46\xbe\x00", 20));
}

}  // namespace
}  // namespace korvane

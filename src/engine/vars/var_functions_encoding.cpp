// var functions on encodings: convert_encoding, to_utf8, to_sjis, character_reference_to_utf8, url_encode, url_decode, base64_encode, hmac_sha1_base64.
#include <string>

#include "engine/vars/var_call.h"
#include "engine/vars/web_text.h"
#include "fs/encoding.h"

namespace korvane {

namespace {

// The detector looks at no more than this many bytes of the source.
constexpr size_t kDetectLimit = 8192;

// The checks run in order: "to" missing, "source" missing, then "to" unknown. Each failure reports
// an error and writes no variable.
void ConvertEncodingFunction(CVarCall& call) {
    if (!call.Has("to")) {
        call.Error("変換先文字コード(to)の指定がありません。");
        return;
    }
    if (!call.Has("source")) {
        call.Error("変換元(source)の指定がありません。");
        return;
    }
    EEncoding to = EEncoding::None;
    if (!EncodingFromName(call.Text("to"), &to)) {
        call.Error("変換先文字コード(to)の指定が不正です。");
        return;
    }
    std::string_view source = call.Text("source");
    EEncoding from = EEncoding::None;
    // A "from" that is absent or unknown makes the encoding be detected from at most the first
    // kDetectLimit bytes of the source.
    if (!EncodingFromName(call.Text("from"), &from)) from = DetectEncoding(source, kDetectLimit);
    call.Store().SetString(call.Name(), ConvertEncoding(source, from, to));
}

// The direction is fixed, from CP932 to UTF-8, whatever the store's charset is.
void ToUtf8(CVarCall& call) { call.Store().SetString(call.Name(), Cp932ToUtf8(call.Text("source"))); }

// The direction is fixed, from UTF-8 to CP932.
void ToSjis(CVarCall& call) { call.Store().SetString(call.Name(), Utf8ToCp932(call.Text("source"))); }

// The store's charset is passed along with the source to the reference conversion.
void CharacterReferenceToUtf8(CVarCall& call) {
    call.Store().SetString(call.Name(), CharacterReferencesToUtf8(call.Text("source"), call.Store().GetCharset()));
}

// The source attribute's text is encoded as it is, with no charset conversion first.
void UrlEncodeFunction(CVarCall& call) { call.Store().SetString(call.Name(), UrlEncode(call.Text("source"))); }

void UrlDecodeFunction(CVarCall& call) { call.Store().SetString(call.Name(), UrlDecode(call.Text("source"))); }

void Base64EncodeFunction(CVarCall& call) { call.Store().SetString(call.Name(), Base64Encode(call.Text("source"))); }

// Keys shorter than the digest are refused (the result is the empty text).
constexpr size_t kMinHmacKeyBytes = 20;

// A key shorter than 20 bytes writes the empty text and reports no error; for example, a 19-byte
// key gives "".
void HmacSha1Base64(CVarCall& call) {
    std::string_view key = call.Text("key");
    std::string result;
    // The raw digest bytes are Base64-encoded before they are stored.
    if (key.size() >= kMinHmacKeyBytes) result = Base64Encode(HmacSha1(key, call.Text("message")));
    call.Store().SetString(call.Name(), result);
}

// The names scripts use to call each function of this group.
constexpr SVarFunction kFunctions[] = {
    {"convert_encoding", ConvertEncodingFunction},
    {"to_utf8", ToUtf8},
    {"to_sjis", ToSjis},
    {"character_reference_to_utf8", CharacterReferenceToUtf8},
    {"url_encode", UrlEncodeFunction},
    {"url_decode", UrlDecodeFunction},
    {"base64_encode", Base64EncodeFunction},
    {"hmac_sha1_base64", HmacSha1Base64},
};

}  // namespace

std::span<const SVarFunction> VarEncodingFunctions() { return kFunctions; }

}  // namespace korvane

// Text codings scripts use for the web: URL encoding, Base64, HMAC-SHA1, numeric character references.
#pragma once

#include <string>
#include <string_view>

#include "fs/charset.h"

namespace korvane {

// Every byte except A-Z, a-z, 0-9, "-", ".", "_" and "~" becomes "%XX"
// (upper-case hexadecimal).
std::string UrlEncode(std::string_view text);
// "+" becomes a space and "%XX" the byte XX. A "%" not followed by two
// hexadecimal digits (also one too near the end) is kept with what follows.
std::string UrlDecode(std::string_view text);

// Standard alphabet with "=" padding.
std::string Base64Encode(std::string_view bytes);

// HMAC (RFC 2104) with SHA-1: the 20-byte digest of `message` under `key`.
std::string HmacSha1(std::string_view key, std::string_view message);

// Each "&#" followed by decimal digits, or by "x"/"X" and hexadecimal
// digits, becomes the UTF-8 form of that number taken as one UTF-16 unit
// (modulo 65536; a lone high surrogate becomes "?"), and the one character
// after the digits (normally ";") is dropped. Everything else is copied.
std::string CharacterReferencesToUtf8(std::string_view text, ECharset charset);

}  // namespace korvane

// Which addresses the openbrowser tag hands to the desktop.
#include "engine/tags/address_check.h"

#include <cctype>
#include <string_view>

namespace korvane {

namespace {

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
    if (text.size() < prefix.size()) return false;
    for (size_t i = 0; i < prefix.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != prefix[i]) return false;
    }
    return true;
}

// Bytes outside what an address holds unencoded. Bytes above 0x7F pass:
// desktops accept international addresses and encode them themselves.
bool IsRefusedByte(unsigned char c) {
    if (c <= 0x20 || c == 0x7F) return true;
    switch (c) {
    case '"': case '<': case '>': case '\\': case '^': case '`': case '{': case '|': case '}':
        return true;
    default:
        return false;
    }
}

}  // namespace

bool IsOpenableAddress(std::string_view address) {
    for (char c : address) {
        if (IsRefusedByte(static_cast<unsigned char>(c))) return false;
    }
    for (std::string_view scheme : {std::string_view("http://"), std::string_view("https://")}) {
        if (StartsWithNoCase(address, scheme)) {
            std::string_view rest = address.substr(scheme.size());
            return !rest.empty() && rest[0] != '/';
        }
    }
    return StartsWithNoCase(address, "mailto:") && address.size() > 7;
}

}  // namespace korvane

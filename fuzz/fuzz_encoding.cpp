// Fuzz target: the encoding detector and every conversion on arbitrary bytes,
// with the invariants that must hold whatever the input.
#include <cstdint>
#include <cstdlib>
#include <cstdio>
#include <string>
#include <string_view>

#include "fs/encoding.h"

namespace korvane {
namespace {

// Prints the broken invariant before aborting, so the crash report names it.
void Require(bool condition, const char* what) {
    if (!condition) {
        std::fprintf(stderr, "fuzz_encoding: invariant broken: %s\n", what);
        std::abort();
    }
}

// True only for the ten listed codes; any other value falls out of the switch and gives false.
bool IsDetectorCode(EEncoding encoding) {
    switch (encoding) {
    case EEncoding::None:
    case EEncoding::Ascii:
    case EEncoding::ShiftJis:
    case EEncoding::Jis:
    case EEncoding::EucJp:
    case EEncoding::Utf8:
    case EEncoding::Utf16Be:
    case EEncoding::Utf16Le:
    case EEncoding::Utf32Be:
    case EEncoding::Utf32Le: return true;
    }
    return false;
}

// Reads byte pairs as little-endian units and drops an odd last byte: "\x41\x00\x42" gives the
// single unit 0x0041.
std::u16string AsUnits(std::string_view bytes) {
    std::u16string units;
    for (size_t i = 0; i + 1 < bytes.size(); i += 2) units += char16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8);
    return units;
}

void CheckDetector(std::string_view text) {
    EEncoding whole = DetectEncoding(text, text.size());
    Require(IsDetectorCode(whole), "detector returns a known code");
    Require((whole == EEncoding::None) == text.empty(), "only the empty text is None");
    // Detection with a limit must equal detection of that prefix with no effective limit, for a
    // large limit and a small one.
    Require(DetectEncoding(text, 8192) == DetectEncoding(text.substr(0, 8192), SIZE_MAX), "limit cuts the text");
    // The first byte doubles as a limit from 0 to 255, so short limits and limits past the end
    // both get tested.
    size_t limit = text.empty() ? 0 : uint8_t(text[0]);
    Require(DetectEncoding(text, limit) == DetectEncoding(text.substr(0, limit), text.size()), "small limit");
}

void CheckUnicodeConversions(std::string_view text) {
    std::u16string fromCp932 = Cp932ToWide(text);
    std::u16string fromUtf8 = Utf8ToWide(text);
    Require(fromCp932.size() <= text.size(), "Cp932ToWide: at most one unit per byte");
    Require(fromUtf8.size() <= text.size(), "Utf8ToWide: at most one unit per byte");
    Require(Cp932ToUtf8(text) == WideToUtf8(fromCp932), "Cp932ToUtf8 goes through UTF-16");
    Require(Utf8ToCp932(text) == WideToCp932(fromUtf8), "Utf8ToCp932 goes through UTF-16");
    // Everything code page 932 decodes to is written back to the same text.
    Require(Cp932ToWide(WideToCp932(fromCp932)) == fromCp932, "code page 932 round trip");
    // Reusing the input as UTF-16 units reaches lone surrogates and units no byte decoder would
    // produce.
    std::u16string units = AsUnits(text);
    Require(WideToCp932(units).size() <= units.size() * 2, "WideToCp932: at most two bytes per unit");
    std::string utf8 = WideToUtf8(units);
    Require(utf8.size() <= units.size() * 3, "WideToUtf8: at most three bytes per unit");
    // Well-formed UTF-8 decodes back to the units, save a final lone high surrogate.
    if (units.empty() || units.back() < 0xD800 || units.back() > 0xDBFF) {
        Require(Utf8ToWide(utf8) == units, "UTF-8 round trip");
    }
}

void CheckConvertEncoding(std::string_view text) {
    const EEncoding sources[] = {EEncoding::None,    EEncoding::Ascii,   EEncoding::ShiftJis, EEncoding::Jis,
                                 EEncoding::EucJp,   EEncoding::Utf8,    EEncoding::Utf16Be,  EEncoding::Utf16Le,
                                 EEncoding::Utf32Be, EEncoding::Utf32Le};
    const EEncoding targets[] = {EEncoding::ShiftJis, EEncoding::Jis, EEncoding::EucJp, EEncoding::Utf8};
    for (EEncoding from : sources) {
        for (EEncoding to : targets) {
            std::string out = ConvertEncoding(text, from, to);
            // Same code, None, Ascii and both UTF-32 sources have no conversion to these targets
            // and must return the input as it is.
            bool unchanged = from == to || from == EEncoding::None || from == EEncoding::Ascii ||
                             from == EEncoding::Utf32Be || from == EEncoding::Utf32Le;
            if (unchanged) Require(out == text, "unpaired codes leave the text alone");
        }
    }
    // Shift_JIS that the EUC-JP arithmetic wrote comes back unchanged through EUC-JP.
    std::string sjis = ConvertEncoding(text, EEncoding::EucJp, EEncoding::ShiftJis);
    std::string euc = ConvertEncoding(sjis, EEncoding::ShiftJis, EEncoding::EucJp);
    Require(ConvertEncoding(euc, EEncoding::EucJp, EEncoding::ShiftJis) == sjis, "Shift_JIS/EUC-JP round trip");
    // Without bytes that mean something in the JIS form, EUC-JP survives it.
    if (euc.find_first_of(std::string_view("\x0E\x0F\x1B", 3)) == std::string::npos) {
        std::string jis = ConvertEncoding(euc, EEncoding::EucJp, EEncoding::Jis);
        Require(ConvertEncoding(jis, EEncoding::Jis, EEncoding::EucJp) == euc, "EUC-JP/JIS round trip");
    }
}

}  // namespace
}  // namespace korvane

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    // Each input goes through all three groups of checks in turn.
    korvane::CheckDetector(text);
    korvane::CheckUnicodeConversions(text);
    korvane::CheckConvertEncoding(text);
    return 0;
}

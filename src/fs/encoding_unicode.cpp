// Conversions between code page 932, UTF-8 and UTF-16, and the engine-text
// wrappers that pick one by the engine character set.
#include "fs/encoding.h"

#include <algorithm>

#include "fs/encoding_codec.h"

namespace korvane {

namespace {

const uint8_t* Begin(std::string_view text) { return reinterpret_cast<const uint8_t*>(text.data()); }

bool IsEngineShiftJis() { return GetEngineCharset() == ECharset::ShiftJis; }

}  // namespace

std::u16string Cp932ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());  // never more than one unit per byte
    const uint8_t* p = Begin(text);
    const uint8_t* end = p + text.size();
    auto emit = [&out](char16_t unit) { out += unit; };
    while (p < end) p = StepCp932(p, end, emit);
    return out;
}

std::string WideToCp932(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 2);
    for (char16_t unit : text) AppendCp932(out, unit);
    return out;
}

std::u16string Utf8ToWide(std::string_view text) {
    std::u16string out;
    out.reserve(text.size());  // a 4-byte sequence gives 2 units, so at most one per byte
    const uint8_t* p = Begin(text);
    const uint8_t* end = p + text.size();
    auto emit = [&out](char16_t unit) { out += unit; };
    while (p < end) p = StepUtf8(p, end, emit);
    return out;
}

std::string WideToUtf8(std::u16string_view text) {
    std::string out;
    out.reserve(text.size() * 3);
    for (size_t i = 0; i < text.size(); ++i) {
        char16_t unit = text[i];
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            if (i + 1 == text.size()) {
                out += '?';  // a high surrogate with nothing after it
                break;
            }
            char16_t low = text[i + 1];
            if (low >= 0xDC00 && low <= 0xDFFF) {
                AppendUtf8(out, 0x10000 + ((uint32_t(unit) - 0xD800) << 10) + (low - 0xDC00));
                ++i;
                continue;
            }
        }
        AppendUtf8(out, unit);
    }
    return out;
}

// Input is converted in chunks so the writer reserves room once per chunk.
constexpr size_t kChunk = 4096;

// Same result as WideToUtf8(Cp932ToWide(text)) in one pass: code page 932
// never decodes to a surrogate, so each unit is written on its own.
std::string Cp932ToUtf8(std::string_view text) {
    std::string out;
    // Japanese text grows by half; the last chunk asks for its worst case.
    CByteWriter writer(out, text.size() + text.size() / 2 + 3 * (kChunk + 1));
    const uint8_t* p = Begin(text);
    const uint8_t* end = p + text.size();
    auto emit = [&writer](char16_t unit) { AppendUtf8(writer, unit); };
    while (p < end) {
        const uint8_t* chunkEnd = p + std::min<size_t>(kChunk, size_t(end - p));
        // At most 3 bytes per input byte; a pair may end one byte past the chunk.
        writer.Reserve((size_t(chunkEnd - p) + 1) * 3);
        while (p < chunkEnd) {
            if (*p < 0x80) {
                writer += char(*p++);
                continue;
            }
            p = StepCp932(p, end, emit);
        }
        writer.Sync();
    }
    writer.Finish();
    return out;
}

// Same result as WideToCp932(Utf8ToWide(text)) in one pass; each surrogate
// of a pair is unmapped on its own and becomes '?'.
std::string Utf8ToCp932(std::string_view text) {
    std::string out;
    CByteWriter writer(out, text.size() + 8);  // never more than one byte per input byte
    const uint8_t* p = Begin(text);
    const uint8_t* end = p + text.size();
    auto emit = [&writer](char16_t unit) { AppendCp932(writer, unit); };
    while (p < end) {
        const uint8_t* chunkEnd = p + std::min<size_t>(kChunk, size_t(end - p));
        // At most one byte per input byte; a sequence may run 5 bytes past the chunk.
        writer.Reserve(size_t(chunkEnd - p) + 8);
        while (p < chunkEnd) {
            if (*p < 0x80) {
                writer += char(*p++);
                continue;
            }
            p = StepUtf8(p, end, emit);
        }
        writer.Sync();
    }
    writer.Finish();
    return out;
}

std::u16string EngineToWide(std::string_view text) {
    return IsEngineShiftJis() ? Cp932ToWide(text) : Utf8ToWide(text);
}

std::string ToUtf8(std::string_view engineText) {
    return IsEngineShiftJis() ? Cp932ToUtf8(engineText) : std::string(engineText);
}

std::string FromUtf8(std::string_view utf8Text) {
    return IsEngineShiftJis() ? Utf8ToCp932(utf8Text) : std::string(utf8Text);
}

}  // namespace korvane

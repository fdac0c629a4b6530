// CFontProperty: tag attributes, stream fields and the one-line text form of a text style record.
#include "text/font_property.h"

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <span>

#include "fs/charset.h"
#include "save/serializer.h"

namespace korvane {

namespace {

struct SRealAttribute {
    const char* name;
    float STextStyle::*field;
    double scriptScale;  // script value = field × scriptScale (alpha 0..255, percent)
};
struct SSizeAttribute {
    const char* name;
    uint8_t STextStyle::*field;
};
struct SColorAttribute {
    const char* name;
    uint32_t STextStyle::*field;
};
struct SFaceAttribute {
    const char* name;
    std::string STextStyle::*field;
};
struct SBoolAttribute {
    const char* name;
    bool STextStyle::*field;
};
struct SNamedValue {
    const char* name;
    uint32_t value;
};

// The tables list the attributes in the order of the text form.
constexpr SRealAttribute kRealsBeforeSizes[] = {
    {"left", &STextStyle::left, 1},
    {"top", &STextStyle::top, 1},
    {"width", &STextStyle::width, 1},
    {"height", &STextStyle::height, 1},
    {"entirealpha", &STextStyle::entireAlpha, 255},
    {"entireanchorx", &STextStyle::entireAnchorX, 1},
    {"entireanchory", &STextStyle::entireAnchorY, 1},
    {"entirerotate", &STextStyle::entireRotate, 1},
    {"alpha", &STextStyle::alpha, 255},
    {"rotate", &STextStyle::rotate, 1},
};
constexpr SSizeAttribute kSizes[] = {
    {"size", &STextStyle::size},
    {"rubysize", &STextStyle::rubySize},
};
constexpr SRealAttribute kRealsAfterSizes[] = {
    {"spacetop", &STextStyle::spaceTop, 1},
    {"spacemiddle", &STextStyle::spaceMiddle, 1},
    {"spacebottom", &STextStyle::spaceBottom, 1},
    {"kerning", &STextStyle::kerning, 1},
    {"rubykerning", &STextStyle::rubyKerning, 1},
    {"entirexscale", &STextStyle::entireXScale, 100},
    {"entireyscale", &STextStyle::entireYScale, 100},
    {"xscale", &STextStyle::xScale, 100},
    {"yscale", &STextStyle::yScale, 100},
};
constexpr SColorAttribute kColors[] = {
    {"color", &STextStyle::color},
    {"shadowcolor", &STextStyle::shadowColor},
    {"outlinecolor", &STextStyle::outlineColor},
};
constexpr SFaceAttribute kFaces[] = {
    {"face", &STextStyle::face},
    {"rubyface", &STextStyle::rubyFace},
};
constexpr SBoolAttribute kBools[] = {
    {"anchorcenter", &STextStyle::anchorCenter},
    {"visible", &STextStyle::visible},
    {"vertical", &STextStyle::vertical},
    {"hung", &STextStyle::hung},
};
// Blend mode codes of the display layers (3 is not a text blend mode).
constexpr SNamedValue kLayerModes[] = {{"normal", 0}, {"add", 1}, {"multiply", 2}, {"screen", 4}};
constexpr SNamedValue kAligns[] = {
    {"left", kAlignLeft}, {"center", kAlignCenter}, {"right", kAlignRight}, {"equalize", kAlignEqualize}};
// In the order the text form lists set flags.
constexpr SNamedValue kStyleFlags[] = {
    {"single", kStyleSingle}, {"shadow", kStyleShadow},       {"outline", kStyleOutline},
    {"bold", kStyleBold},     {"italic", kStyleItalic},       {"underline", kStyleUnderline},
    {"strikeout", kStyleStrikeout},
};
// Accepted in "style" but never written: the writer lists shadow and outline.
constexpr SNamedValue kOutlineShadow = {"outline_shadow", kStyleShadow | kStyleOutline};

// The stream record's version field; readers ignore its value.
constexpr uint32_t kRecordVersion = 1;

// A double as a float. Finite values beyond the float range clamp to its
// ends, since converting them is undefined; infinities and NaN carry over.
float ToFloat(double value) {
    constexpr double kMax = std::numeric_limits<float>::max();
    if (std::isfinite(value)) {
        if (value > kMax) return std::numeric_limits<float>::max();
        if (value < -kMax) return std::numeric_limits<float>::lowest();
    }
    return static_cast<float>(value);
}

// A script real (strtod) back in the field's unit.
float ReadReal(const std::string& text, double scriptScale) {
    return ToFloat(std::strtod(text.c_str(), nullptr) / scriptScale);
}

// A glyph height is one byte: out-of-range integers clamp to 0..255 rather
// than wrap, so "size=256" gives the largest glyph and not an empty one.
uint8_t ReadSize(const std::string& text) {
    long value = std::strtol(text.c_str(), nullptr, 10);
    if (value < 0) return 0;
    if (value > 255) return 255;
    return static_cast<uint8_t>(value);
}

// Hexadecimal read as a 32-bit strtoul would: a magnitude past 32 bits
// saturates at 0xFFFFFFFF, a leading minus negates modulo 2^32.
uint32_t ReadColor(const std::string& text) {
    errno = 0;
    unsigned long long value = std::strtoull(text.c_str(), nullptr, 16);
    bool overflow = errno == ERANGE;
    size_t first = text.find_first_not_of(" \t\n\v\f\r");
    bool negative = first != std::string::npos && text[first] == '-';
    unsigned long long magnitude = negative ? 0 - value : value;
    if (overflow || magnitude > 0xFFFFFFFFull) return 0xFFFFFFFFu;
    uint32_t low = static_cast<uint32_t>(magnitude);
    return negative ? 0u - low : low;
}

bool ReadBool(const std::string& text) { return std::strtol(text.c_str(), nullptr, 10) != 0; }

const SNamedValue* FindName(std::span<const SNamedValue> names, std::string_view name) {
    for (const auto& entry : names) {
        if (name == entry.name) return &entry;
    }
    return nullptr;
}

// Backslashes are dropped first: the text form joins the names with "\,"
// and a reader that does not unescape hands them over as they are.
uint32_t ReadStyleFlags(std::string_view text) {
    std::string names;
    for (char c : text) {
        if (c != '\\') names += c;
    }
    uint32_t flags = 0;
    size_t start = 0;
    while (start <= names.size()) {
        size_t end = names.find(',', start);
        if (end == std::string::npos) end = names.size();
        std::string_view name = std::string_view(names).substr(start, end - start);
        if (name == kOutlineShadow.name) {
            flags |= kOutlineShadow.value;
        } else if (const SNamedValue* flag = FindName(kStyleFlags, name)) {
            flags |= flag->value;
        }
        start = end + 1;
    }
    return flags;
}

std::string ShortestText(double value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

std::string ShortestText(float value) {
    char buffer[64];
    auto result = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, result.ptr);
}

bool SameFloat(float a, float b) { return std::memcmp(&a, &b, sizeof(a)) == 0; }

// The shortest float text of the script value when ReadReal gives `value`
// back from it (all plain reals and most scaled ones); otherwise the
// fewest significant digits of the exact double product that do. The
// product's full text always does: a float's 24 significant bits times 255
// or 100 fit a double exactly, and dividing that product again is exact.
std::string RealText(float value, double scriptScale) {
    double exact = static_cast<double>(value) * scriptScale;
    if (std::isfinite(exact) && std::fabs(exact) <= std::numeric_limits<float>::max()) {
        std::string candidate = ShortestText(static_cast<float>(exact));
        if (SameFloat(ReadReal(candidate, scriptScale), value)) return candidate;
    }
    for (int digits = 1; digits < std::numeric_limits<double>::max_digits10; ++digits) {
        char buffer[64];
        auto result = std::to_chars(buffer, buffer + sizeof(buffer), exact, std::chars_format::general, digits);
        std::string candidate(buffer, result.ptr);
        if (SameFloat(ReadReal(candidate, scriptScale), value)) return candidate;
    }
    return ShortestText(exact);
}

std::string ColorText(uint32_t color) {
    char buffer[16];
    std::snprintf(buffer, sizeof(buffer), "0x%X", static_cast<unsigned>(color));
    return buffer;
}

// A value outside the table is written as the first name, which readers
// would also draw it as.
const char* NameOf(std::span<const SNamedValue> names, uint32_t value) {
    for (const auto& entry : names) {
        if (entry.value == value) return entry.name;
    }
    return names.front().name;
}

void AppendPair(std::string& text, const char* name, std::string_view value) {
    text += ',';
    text += name;
    text += ',';
    text += value;
}

void ApplyReals(STextStyle& style, const FAttributeLookup& find, std::span<const SRealAttribute> table) {
    for (const auto& attribute : table) {
        if (auto value = find(attribute.name)) style.*attribute.field = ReadReal(*value, attribute.scriptScale);
    }
}

void AppendReals(std::string& text, const STextStyle& style, std::span<const SRealAttribute> table) {
    for (const auto& attribute : table) {
        AppendPair(text, attribute.name, RealText(style.*attribute.field, attribute.scriptScale));
    }
}

// Every stream field in writing order with its number; Serialize and
// Deserialize share it so the raw layout (no numbers) reads what was written.
// bool and uint8_t fields take one byte, the others four.
template <class Style, class Visit>
void VisitFields(Style& s, Visit&& field) {
    uint32_t version = kRecordVersion;
    field(35, version);
    field(3, s.left);
    field(4, s.top);
    field(5, s.width);
    field(6, s.height);
    field(10, s.entireAlpha);
    field(7, s.entireAnchorX);
    field(8, s.entireAnchorY);
    field(9, s.anchorCenter);
    field(11, s.entireXScale);
    field(12, s.entireYScale);
    field(13, s.entireRotate);
    field(14, s.layerMode);
    field(15, s.visible);
    field(16, s.alpha);
    field(17, s.xScale);
    field(18, s.yScale);
    field(19, s.rotate);
    field(1, s.face);
    field(2, s.rubyFace);
    field(20, s.size);
    field(21, s.rubySize);
    field(22, s.spaceTop);
    field(23, s.spaceMiddle);
    field(24, s.spaceBottom);
    field(33, s.kerning);
    field(34, s.rubyKerning);
    field(25, s.color);
    field(26, s.shadowColor);
    field(27, s.outlineColor);
    field(28, s.align);
    field(29, s.styleFlags);
    field(30, s.vertical);
    field(31, s.hung);
}

}  // namespace

void CFontProperty::SetFromAttributes(const FAttributeLookup& find) {
    ApplyReals(style, find, kRealsBeforeSizes);
    ApplyReals(style, find, kRealsAfterSizes);
    for (const auto& attribute : kSizes) {
        if (auto value = find(attribute.name)) style.*attribute.field = ReadSize(*value);
    }
    for (const auto& attribute : kColors) {
        if (auto value = find(attribute.name)) style.*attribute.field = ReadColor(*value);
    }
    for (const auto& attribute : kFaces) {
        if (auto value = find(attribute.name)) style.*attribute.field = *value;
    }
    for (const auto& attribute : kBools) {
        if (auto value = find(attribute.name)) style.*attribute.field = ReadBool(*value);
    }
    if (auto value = find("layermode")) {
        if (const SNamedValue* mode = FindName(kLayerModes, *value)) style.layerMode = int32_t(mode->value);
    }
    if (auto value = find("align")) {
        if (const SNamedValue* align = FindName(kAligns, *value)) style.align = int32_t(align->value);
    }
    if (auto value = find("style")) style.styleFlags = ReadStyleFlags(*value);
}

void CFontProperty::Serialize(CSerializer& serializer) const {
    VisitFields(style, [&](uint32_t number, const auto& value) { serializer.WriteField(number, value); });
}

void CFontProperty::Deserialize(CSerializer& serializer) {
    VisitFields(style, [&](uint32_t number, auto& value) { serializer.ReadField(number, value); });
}

std::string CFontProperty::ToText() const {
    std::string text = "font";
    AppendReals(text, style, kRealsBeforeSizes);
    for (const auto& attribute : kSizes) AppendPair(text, attribute.name, std::to_string(style.*attribute.field));
    AppendReals(text, style, kRealsAfterSizes);
    for (const auto& attribute : kColors) AppendPair(text, attribute.name, ColorText(style.*attribute.field));
    for (const auto& attribute : kFaces) AppendPair(text, attribute.name, style.*attribute.field);
    for (const auto& attribute : kBools) AppendPair(text, attribute.name, style.*attribute.field ? "1" : "0");
    AppendPair(text, "layermode", NameOf(kLayerModes, uint32_t(style.layerMode)));
    AppendPair(text, "align", NameOf(kAligns, uint32_t(style.align)));
    text += ",style,";
    const char* separator = "";
    for (const auto& flag : kStyleFlags) {
        if ((style.styleFlags & flag.value) == 0) continue;
        text += separator;
        text += flag.name;
        separator = "\\,";
    }
    return text;
}

std::vector<std::pair<std::string, std::string>> CFontProperty::ParseText(std::string_view text) {
    ECharset charset = GetEngineCharset();
    std::vector<std::string> pieces(1);
    pieces.reserve(size_t(std::count(text.begin(), text.end(), ',')) + 1);
    size_t runStart = 0;  // the pending bytes are text[runStart, pos)
    size_t pos = 0;
    while (pos < text.size()) {
        if (text[pos] == '\\' || text[pos] == ',') {
            pieces.back().append(text.substr(runStart, pos - runStart));
            if (text[pos] == ',') pieces.emplace_back();
            // An escaped character starts the next run, so it is never a
            // separator; after a trailing escape, or before a line feed, the
            // escape is simply dropped.
            bool escape = text[pos] == '\\';
            runStart = ++pos;
            if (escape && pos < text.size() && text[pos] != '\n') pos += CharLength(text, pos, charset);
            continue;
        }
        pos += CharLength(text, pos, charset);  // trail bytes are never separators
    }
    pieces.back().append(text.substr(runStart));
    std::vector<std::pair<std::string, std::string>> pairs;
    if (pieces.front() != "font") return pairs;
    pairs.reserve(pieces.size() / 2);
    for (size_t i = 1; i + 1 < pieces.size(); i += 2) {
        pairs.emplace_back(std::move(pieces[i]), std::move(pieces[i + 1]));
    }
    return pairs;
}

}  // namespace korvane

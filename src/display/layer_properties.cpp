// Layer property attributes: parsing and application in the fixed order.
#include "display/layer_properties.h"

#include <algorithm>
#include <vector>

#include "base/text_number.h"
#include "display/layer_set.h"

namespace korvane {
namespace {

// Splits at commas; with `escapes`, "\," is a comma inside a part.
std::vector<std::string> SplitCommas(std::string_view text, bool escapes) {
    // Starting with one empty part means "" yields one part and each comma opens a new one, so
    // "1,2,3," gives four parts with an empty last one.
    std::vector<std::string> parts(1);
    for (size_t i = 0; i < text.size(); ++i) {
        // Only a backslash directly before a comma is an escape; any other backslash is kept as
        // text. "1\,5,2,3,4" gives "1,5", "2", "3", "4".
        if (escapes && text[i] == '\\' && i + 1 < text.size() && text[i + 1] == ',') {
            parts.back() += ',';
            ++i;
        } else if (text[i] == ',') {
            parts.emplace_back();
        } else {
            parts.back() += text[i];
        }
    }
    return parts;
}

float Real(const std::string& text) { return float(DecimalReal(text)); }

template <typename F>
void IfPresent(const CAttributeLookup& attribute, std::string_view name, F apply) {
    // A present but empty value still reaches `apply`.
    if (const std::string* value = attribute(name)) {
        apply(*value);
    }
}

}  // namespace

bool ParseClip(std::string_view text, TRect<float>& clip) {
    const auto parts = SplitCommas(text, false);
    // On failure `clip` is left unchanged, and callers skip the attribute.
    if (parts.size() != 4) {
        return true;
    }
    clip = TRect<float>::FromSize(Real(parts[0]), Real(parts[1]), Real(parts[2]), Real(parts[3]));
    return false;
}

bool ParseDragArea(std::string_view text, TRect<float>& area) {
    const auto parts = SplitCommas(text, true);
    if (parts.size() != 4) {
        return true;
    }
    // Left and top are set before SetRight and SetBottom, and `area` is written only when there
    // are four parts.
    TRect<float> r;
    r.left = Real(parts[0]);
    r.top = Real(parts[1]);
    r.SetRight(Real(parts[2]));
    r.SetBottom(Real(parts[3]));
    area = r;
    return false;
}

int LayerModeFromName(std::string_view name) {
    if (name == "normal") return kModeNormal;
    if (name == "add") return kModeAdd;
    if (name == "multiply") return kModeMultiply;
    if (name == "screen") return kModeScreen;
    return -1;
}

// Spaces, tabs and line breaks before the optional prefix are skipped; "0x1G" gives 1, and "" or
// "zz" gives 0.
uint32_t ParseHexUnsigned(std::string_view text) {
    size_t i = 0;
    while (i < text.size() && (text[i] == ' ' || text[i] == '\t' || text[i] == '\n' || text[i] == '\r')) {
        ++i;
    }
    if (i + 1 < text.size() && text[i] == '0' && (text[i + 1] == 'x' || text[i + 1] == 'X')) {
        i += 2;
    }
    uint64_t value = 0;
    for (; i < text.size(); ++i) {
        const char c = text[i];
        int digit;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        } else {
            break;
        }
        // Clamping after each digit keeps the running value at most 0xFFFFFFFF, so value * 16 + 15
        // never overflows 64 bits; "123456789" ends at 0xFFFFFFFF.
        value = std::min<uint64_t>(value * 16 + uint64_t(digit), 0xFFFFFFFFu);
    }
    return uint32_t(value);
}

uint32_t ParseScriptColour(std::string_view text, bool& opaque) {
    std::string_view digits = text;
    if (digits.size() >= 2 && digits[0] == '0' && (digits[1] == 'x' || digits[1] == 'X')) {
        digits.remove_prefix(2);
    }
    // The six-digit test runs on the text as given, without the whitespace skip of
    // ParseHexUnsigned, so " ff0000" counts as a full AARRGGBB value.
    opaque = digits.size() == 6 && std::all_of(digits.begin(), digits.end(), [](char c) {
                 return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
             });
    const uint32_t value = ParseHexUnsigned(text);
    // "ff0000" gives 0xFFFF0000 with opaque true; "80ff0000" gives 0x80FF0000 unchanged with
    // opaque false.
    return opaque ? (0xFF000000u | value) : value;
}

std::shared_ptr<ISurface> CreateFilledSurface(IGraphicsRenderer& renderer, int width, int height,
                                              std::string_view colour) {
    if (width <= 0 || height <= 0) {
        return nullptr;
    }
    bool opaque = false;
    const uint32_t value = ParseScriptColour(colour, opaque);
    auto surface = renderer.CreateSurface();
    // Create returns true on failure, so both a missing surface and a refused size give null.
    if (!surface ||
        surface->Create(width, height, opaque ? ISurface::kPixelBits32Opaque : ISurface::kPixelBits32Alpha, 0)) {
        return nullptr;
    }
    surface->Fill(value);
    return surface;
}

void ApplyCommonProperties(IDisplayObject& target, const CAttributeLookup& attribute) {
    // Values go through DecimalReal and are then scaled where needed: "alpha" 128 becomes about
    // 0.502 and "xscale" 150 becomes 1.5.
    IfPresent(attribute, "left", [&](const std::string& v) { target.SetLeft(Real(v)); });
    IfPresent(attribute, "top", [&](const std::string& v) { target.SetTop(Real(v)); });
    IfPresent(attribute, "alpha", [&](const std::string& v) { target.SetAlpha(Real(v) / 255.0f); });
    IfPresent(attribute, "anchorx", [&](const std::string& v) { target.SetAnchorX(Real(v)); });
    IfPresent(attribute, "anchory", [&](const std::string& v) { target.SetAnchorY(Real(v)); });
    IfPresent(attribute, "rotate", [&](const std::string& v) { target.SetRotate(Real(v)); });
    IfPresent(attribute, "xscale", [&](const std::string& v) { target.SetXScale(Real(v) / 100.0f); });
    IfPresent(attribute, "yscale", [&](const std::string& v) { target.SetYScale(Real(v) / 100.0f); });
    IfPresent(attribute, "reversex", [&](const std::string& v) { target.SetReverseX(FlagValue(v)); });
    IfPresent(attribute, "reversey", [&](const std::string& v) { target.SetReverseY(FlagValue(v)); });
    IfPresent(attribute, "clip", [&](const std::string& v) {
        TRect<float> clip;
        // A clip without exactly four parts is skipped, so the old clip stays.
        if (!ParseClip(v, clip)) {
            target.SetClip(clip);
        }
    });
    IfPresent(attribute, "layermode", [&](const std::string& v) {
        const int mode = LayerModeFromName(v);
        if (mode >= 0) {
            target.SetLayerMode(mode);
        }
    });
    IfPresent(attribute, "negative", [&](const std::string& v) { target.SetNegative(FlagValue(v)); });
    IfPresent(attribute, "grayscale", [&](const std::string& v) { target.SetGrayscale(FlagValue(v)); });
    // Colour multiply uses the plain hex parse, not ParseScriptColour, so "ff0000" stays
    // 0x00FF0000 with no alpha added.
    IfPresent(attribute, "colormultiply", [&](const std::string& v) { target.SetColourMultiply(ParseHexUnsigned(v)); });
    IfPresent(attribute, "visible", [&](const std::string& v) { target.SetVisible(FlagValue(v)); });
}

void ApplyLayerOnlyProperties(CLayerSet& layer, const CAttributeLookup& attribute, const CImageLoader& loadImage) {
    // For an image layer GetEditContent runs even when none of the three attributes below is
    // present, so it splits the pages and marks the layer pending just as GetEditPage does.
    const std::shared_ptr<ILayer> content = layer.GetKind() == CLayerSet::kContent ? layer.GetEditContent() : nullptr;
    if (content) {
        IfPresent(attribute, "clickablethreshold",
                  [&](const std::string& v) { content->SetClickableThreshold(std::clamp(DecimalInt(v), 0, 255)); });
        IfPresent(attribute, "draggable", [&](const std::string& v) { content->SetDraggable(FlagValue(v)); });
        IfPresent(attribute, "dragarea", [&](const std::string& v) {
            TRect<float> area;
            if (!ParseDragArea(v, area)) {
                content->SetDragArea(area);
            }
        });
    }
    IfPresent(attribute, "intermediate_render", [&](const std::string& v) {
        // Only the exact texts "0", "1" and "2" are taken; "01" or " 1" is ignored.
        if (v == "0" || v == "1" || v == "2") {
            layer.SetIntermediateRender(v[0] - '0');
        }
    });
    IfPresent(attribute, "intermediate_render_mask", [&](const std::string& v) {
        // Without a loader, or when loading fails, the mask is cleared.
        layer.SetIntermediateMask(loadImage ? loadImage(v) : nullptr);
    });
    // "alpha" is applied twice: to the edited page by the common properties, and here as the group
    // alpha, both scaled by 1/255.
    IfPresent(attribute, "alpha", [&](const std::string& v) { layer.SetGroupAlpha(Real(v) / 255.0f); });
}

void ApplyLayerProperties(CLayerSet& layer, const CAttributeLookup& attribute, const CImageLoader& loadImage) {
    // GetEditPage splits the pages and marks the layer pending, so unless edits are direct these
    // changes show only after the next Commit.
    ApplyCommonProperties(layer.GetEditPage(), attribute);
    ApplyLayerOnlyProperties(layer, attribute, loadImage);
}

bool EventPenetration(int type, const std::string* attribute) {
    if (type != kEventClick && type != kEventRollover) {
        return true;
    }
    // A click or rollover handler without the attribute stops the event from reaching layers
    // below.
    return attribute && FlagValue(*attribute);
}

bool ApplyLayerEvent(CLayerSet& layer, int type, std::string_view mode, std::function<void()> run, bool penetration) {
    if (type < 0 || type >= kEventTypeCount) {
        return true;
    }
    if (mode == "init") {
        layer.SetEventHandler(type, SLayerEventHandler{std::move(run), penetration});
        if (layer.GetKind() == CLayerSet::kContent) {
            // Only image layers get the enable; for other kinds "init" stores the handler through
            // the forwarding setter and leaves the enabled flags alone, as "reset" does for every
            // kind.
            layer.SetEventEnabled(type, true);
        }
    } else if (mode == "reset") {
        layer.SetEventHandler(type, SLayerEventHandler{});
    } else if (mode == "enable" || mode == "disable") {
        layer.SetEventEnabled(type, mode == "enable");
    } else {
        return true;
    }
    return false;
}

}  // namespace korvane

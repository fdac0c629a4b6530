// Reading layer properties from tag attributes ("lyc", "lyprop", "lyevent" and message layers).
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "base/rect.h"
#include "display/display_object.h"
#include "display/layer_event.h"
#include "gfx/graphics_renderer.h"
#include "gfx/surface.h"

namespace korvane {

class CLayerSet;

// The value of an attribute, or null when the tag does not have it.
using CAttributeLookup = std::function<const std::string*(std::string_view name)>;
// Loads an image by game path; null when missing or unreadable.
using CImageLoader = std::function<std::shared_ptr<ISurface>(const std::string& file)>;

// "left", "top", "alpha" (0..255), "anchorx", "anchory", "rotate" (degrees),
// "xscale", "yscale" (percent), "reversex", "reversey", "clip", "layermode",
// "negative", "grayscale", "colormultiply", "visible": each only when
// present, in this order. Malformed clips and unknown modes are skipped.
void ApplyCommonProperties(IDisplayObject& target, const CAttributeLookup& attribute);

// The layer-only part of "lyprop", after the common properties:
// "clickablethreshold", "draggable", "dragarea" (onto the edited content
// of an image layer), "intermediate_render", "intermediate_render_mask"
// (an image through `loadImage`), and "alpha" as the group alpha.
void ApplyLayerOnlyProperties(CLayerSet& layer, const CAttributeLookup& attribute, const CImageLoader& loadImage);

// "lyprop" on a tree layer: the common properties onto the page being
// edited, then the layer-only ones.
void ApplyLayerProperties(CLayerSet& layer, const CAttributeLookup& attribute, const CImageLoader& loadImage);

// Four comma-separated numbers x, y, w, h; returns true (failure) for any
// other number of parts.
bool ParseClip(std::string_view text, TRect<float>& clip);
// Four comma-separated numbers left, top, right, bottom (inclusive); "\,"
// is a comma inside a part. Returns true for any other number of parts.
bool ParseDragArea(std::string_view text, TRect<float>& area);
// "normal" 0, "add" 1, "multiply" 2, "screen" 4; −1 for anything else.
int LayerModeFromName(std::string_view name);
// Hexadecimal digits (an optional "0x" or "0X" first) up to the first other
// character; saturates at 0xFFFFFFFF.
uint32_t ParseHexUnsigned(std::string_view text);

// A script colour: six hex digits (or "0x"/"0X" and six) are an opaque RGB
// value (alpha 0xFF, `opaque` true); any other text is a full AARRGGBB value.
uint32_t ParseScriptColour(std::string_view text, bool& opaque);
// The plain surface of "lyc" without a file: `width` × `height` filled with
// the colour, opaque (kind 1) for six-digit colours, else with alpha.
// Null when the size is not positive or too large.
std::shared_ptr<ISurface> CreateFilledSurface(IGraphicsRenderer& renderer, int width, int height,
                                              std::string_view colour);

// "penetration" of a handler: for click and rollover true when the
// attribute is present and not "0"; always true for the other events.
bool EventPenetration(int type, const std::string* attribute);

// One "lyevent"-style change of `layer`'s handler for `type`: "init"
// stores `run` with its penetration (and, for image layers, enables the
// event), "reset" clears it, "enable" and "disable" set the enabled flag.
// Returns true when `mode` or `type` is unknown (nothing happens).
bool ApplyLayerEvent(CLayerSet& layer, int type, std::string_view mode, std::function<void()> run, bool penetration);

}  // namespace korvane

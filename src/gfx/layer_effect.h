// What one layer draw asks of a renderer that transforms and blends on its own (the GPU layer effect).
#pragma once

#include <cstdint>
#include <memory>

#include "base/rect.h"
#include "gfx/affine_2d.h"
#include "gfx/blend.h"
#include "gfx/surface.h"

namespace korvane {

// One layer image drawn through `world` into the renderer's current target.
// The pixels are those the software path gets from PrepareImage followed by
// BlendSurface (gfx/resampler.h, gfx/blend.h), plus the colour effects that
// only the layer effect applies.
struct SLayerDraw {
    std::shared_ptr<const ISurface> image;  // kind 1 or 2; others draw nothing
    std::shared_ptr<const ISurface> mask;   // 8-bit, the image's size, or null
    // With vague ≥ 0 the mask is a rule image turned into coverage by
    // RuleCoverage(u, vague, step) (gfx/rule_mask.h).
    int vague = -1;
    int step = 0;
    TRect<int> clip;        // part of the image drawn; width 0 = whole image
    SAffine2D world;        // clip-relative image pixels to target pixels
    int alpha = 255;        // constant alpha 0..255
    ELayerMode mode = ELayerMode::Normal;
    uint32_t colourKey = 0; // RGB compared in mode 3
    bool negative = false;
    bool grayscale = false;
    uint32_t colourMultiply = 0;  // 0xAARRGGBB, RGB used; 0 = none
};

// The effect pass of a draw: group × 24 + mask × 8 + negative × 4 +
// grayscale × 2 + multiply. Groups 0..2 draw onto opaque targets (0 normal,
// add and colour key, 1 screen, 2 multiply), 3..6 onto targets with alpha
// (normal and colour key, add, screen, multiply); mask 0 none, 1 a plain
// mask, 2 a rule.
constexpr int kEffectPassCount = 168;

inline int EffectGroup(ELayerMode mode, bool targetHasAlpha) {
    int group = 0;
    switch (mode) {
    case ELayerMode::Screen: group = 1; break;
    case ELayerMode::Multiply: group = 2; break;
    default: group = 0; break;
    }
    if (!targetHasAlpha) return group;
    switch (mode) {
    case ELayerMode::Add: return 4;
    case ELayerMode::Screen: return 5;
    case ELayerMode::Multiply: return 6;
    default: return 3;
    }
}

inline int EffectPass(const SLayerDraw& draw, bool targetHasAlpha) {
    const int mask = !draw.mask ? 0 : (draw.vague < 0 ? 1 : 2);
    return EffectGroup(draw.mode, targetHasAlpha) * 24 + mask * 8 + (draw.negative ? 4 : 0) +
           (draw.grayscale ? 2 : 0) + (draw.colourMultiply != 0 ? 1 : 0);
}

}  // namespace korvane

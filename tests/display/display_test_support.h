// Shared pieces of the display tests: a software stage, a scripted pointer, solid images.
#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "display/pointer_state.h"
#include "gfx/software_renderer.h"
#include "gfx/surface.h"
#include "platform/headless/headless_presenter.h"

namespace korvane::test {

// A pointer whose frame state the test sets directly.
struct SScriptedPointer final : IPointerState {
    TPoint<float> cursor{-1, -1};
    bool downEdge = false;
    bool held = false;
    bool clicked = false;
    bool ignored = false;

    TPoint<float> GetCursor() const override { return cursor; }
    bool IsLeftDownEdge() const override { return downEdge; }
    bool IsLeftHeld() const override { return held; }
    bool IsLeftClicked() const override { return clicked; }
    bool IsInputIgnored() const override { return ignored; }

    void ClickAt(float x, float y) {
        cursor = {x, y};
        clicked = true;
        downEdge = false;
        held = false;
    }
    void Idle() { clicked = downEdge = false; }
};

struct SSoftwareTarget {
    std::shared_ptr<CHeadlessPresenter> presenter = std::make_shared<CHeadlessPresenter>();
    std::shared_ptr<CSoftwareRenderer> renderer = std::make_shared<CSoftwareRenderer>();

    SSoftwareTarget(int width, int height) { EXPECT_FALSE(renderer->Initialise(presenter, width, height)); }
    // The composed back buffer pixel as 0xAARRGGBB.
    uint32_t Pixel(int x, int y) const { return uint32_t(renderer->GetBackBuffer().GetPixel({x, y})); }
    // RGB only: the back buffer's alpha byte is not part of the picture.
    uint32_t Rgb(int x, int y) const { return Pixel(x, y) & 0xFFFFFFu; }
};

inline std::shared_ptr<ISurface> SolidImage(int width, int height, int kind, uint32_t value) {
    auto surface = std::make_shared<CSurface>();
    EXPECT_FALSE(surface->Create(width, height, kind, 0));
    surface->Fill(value);
    return surface;
}

inline void SetPixel(ISurface& surface, int x, int y, uint32_t value) {
    uint8_t* p = surface.GetRow(y) + size_t(x) * 4;
    p[0] = uint8_t(value);
    p[1] = uint8_t(value >> 8);
    p[2] = uint8_t(value >> 16);
    p[3] = uint8_t(value >> 24);
}

inline int Channel(uint32_t pixel, int shift) { return int((pixel >> shift) & 0xFF); }

}  // namespace korvane::test

// The software renderer: frames composed on the CPU in a 32-bit back buffer.
#pragma once

#include <memory>
#include <vector>

#include "gfx/blend.h"
#include "gfx/graphics_renderer.h"
#include "gfx/resampler.h"
#include "gfx/surface.h"

namespace korvane {

// Layers are not handed out here: they come with the display tree, which
// draws through DrawLayerImage (gfx/layer_draw.h).
//
// Between BeginFrame and Present the drawing into the back buffer is
// recorded, not done. Present compares the record with the last frame's:
// only the area where a draw differs (another image, changed pixels, place,
// alpha or mode), plus the area of draws that blend over whatever the last
// frame left, is composed again; the rest of the back buffer already holds
// the same picture. Drawing into other targets happens at once.
class CSoftwareRenderer final : public IGraphicsRenderer {
public:
    // Half-open pixel area of the back buffer.
    struct SArea {
        int left = 0;
        int top = 0;
        int right = 0;   // one past the last column
        int bottom = 0;  // one past the last row
        bool IsEmpty() const { return right <= left || bottom <= top; }
        bool operator==(const SArea&) const = default;
    };

    bool Initialise(std::shared_ptr<IFramePresenter> presenter, int width, int height) override;
    void BeginFrame() override;
    bool Present() override;
    void Clear() override;
    int GetWidth() const override { return m_backBuffer.GetWidth(); }
    int GetHeight() const override { return m_backBuffer.GetHeight(); }
    ISurface& GetTarget() override { return m_target ? *m_target : m_backBuffer; }
    void SetTarget(std::shared_ptr<ISurface> target) override { m_target = std::move(target); }
    void Capture(ISurface& surface) override;
    bool GetCopyFirst() const override { return m_copyFirst; }
    void SetCopyFirst(bool copyFirst) override { m_copyFirst = copyFirst; }
    std::shared_ptr<ISurface> CreateSurface() override { return std::make_shared<CSurface>(); }

    // Draws a prepared image into the current target (see DrawLayerImage);
    // true when nothing is drawn.
    bool DrawImage(const SPreparedImage& image, const SBlendOptions& options);

    const char* GetName() const { return ""; }
    bool IsAvailable() const { return true; }
    // The frame as composed so far (kind 1, the window's client size).
    const ISurface& GetBackBuffer() const { return m_backBuffer; }
    // The area the last Present composed; the whole back buffer when the
    // last frame could not be compared, empty when nothing changed.
    SArea GetLastComposedArea() const { return m_composed; }

private:
    enum class EDrawKind : uint8_t { Clear, CopyFirst, Blend };
    // One recorded draw into the back buffer.
    struct SDraw {
        EDrawKind kind = EDrawKind::Clear;
        std::shared_ptr<const ISurface> source;  // held until the frame is composed
        const ISurface* sourceIdentity = nullptr;
        uint64_t stamp = 0;  // the source's content stamp; 0: unknown, never equal
        TPoint<int> at;
        SBlendOptions options;
        SArea area;           // what the draw touches in the back buffer
        bool clearsAll = false;  // a copy-first draw that clears the whole target
        bool SameAs(const SDraw& other) const;
        // Whether every pixel of `area` is set without reading the old one.
        bool Overwrites() const;
    };

    // The area this frame must compose, from this frame's and the last
    // frame's draws.
    SArea ChangedArea() const;
    // Runs the recorded draws, limited to `area`.
    void Compose(const SArea& area);
    // True when nothing was drawn.
    bool DrawNow(ISurface& target, const SDraw& draw);
    SArea FullArea() const { return {0, 0, GetWidth(), GetHeight()}; }

    CSurface m_backBuffer;
    std::shared_ptr<IFramePresenter> m_presenter;
    std::shared_ptr<ISurface> m_target;  // null: the back buffer
    bool m_copyFirst = false;
    bool m_recording = false;
    std::vector<SDraw> m_draws;      // this frame's, in order
    std::vector<SDraw> m_lastDraws;  // the last composed frame's (sources not held)
    bool m_lastValid = false;        // false: the back buffer was touched otherwise
    SArea m_composed;
};

}  // namespace korvane

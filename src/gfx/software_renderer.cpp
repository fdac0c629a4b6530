// The software renderer: CPU back buffer handed to a frame presenter.
#include "gfx/software_renderer.h"

#include <algorithm>
#include <cstring>

namespace korvane {

namespace {

using SArea = CSoftwareRenderer::SArea;

// Disjoint inputs give left > right or top > bottom, which callers treat as empty through IsEmpty.
SArea Intersect(const SArea& a, const SArea& b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right), std::min(a.bottom, b.bottom)};
}

// An empty input is ignored, so accumulating from a default SArea starts cleanly. Otherwise the
// result is the bounding box, which may also cover pixels lying in neither area.
SArea Union(const SArea& a, const SArea& b) {
    if (a.IsEmpty()) return b;
    if (b.IsEmpty()) return a;
    return {std::min(a.left, b.left), std::min(a.top, b.top), std::max(a.right, b.right), std::max(a.bottom, b.bottom)};
}

// Edges are inclusive: an area counts as inside an identical one.
bool Contains(const SArea& outer, const SArea& inner) {
    return inner.left >= outer.left && inner.top >= outer.top && inner.right <= outer.right &&
           inner.bottom <= outer.bottom;
}

// A rectangle of another surface seen as a surface of its own: drawing into
// it draws into that part of the parent and nowhere else.
class CSurfaceWindow final : public ISurface {
public:
    // Rows keep the parent's pitch, so pixels of the window stay in place inside the parent and no
    // copy is ever made. Coordinates are relative to the window's top-left corner.
    CSurfaceWindow(ISurface& parent, const SArea& area) : m_parent(parent), m_area(area) {}
    // A window cannot be resized or reallocated, so Create always reports failure.
    bool Create(int, int, int, int) override { return true; }
    int GetWidth() const override { return m_area.right - m_area.left; }
    int GetHeight() const override { return m_area.bottom - m_area.top; }
    int GetPixelBits() const override { return m_parent.GetPixelBits(); }
    int GetTag() const override { return m_parent.GetTag(); }
    int GetTextureWidth() const override { return GetWidth(); }
    int GetTextureHeight() const override { return GetHeight(); }
    int GetBytesPerPixel() const override { return m_parent.GetBytesPerPixel(); }
    int GetPitch() const override { return m_parent.GetPitch(); }
    int64_t GetByteSize() const override { return int64_t(GetPitch()) * GetHeight(); }
    void Lock() override { m_parent.Lock(); }
    // Out-of-range rows give null rather than a row of the parent, which keeps drawing inside the
    // area.
    uint8_t* GetRow(int y) override {
        if (y < 0 || y >= GetHeight()) return nullptr;
        uint8_t* row = m_parent.GetRow(m_area.top + y);
        return row ? row + size_t(m_area.left) * size_t(GetBytesPerPixel()) : nullptr;
    }
    const uint8_t* GetRow(int y) const override {
        if (y < 0 || y >= GetHeight()) return nullptr;
        const uint8_t* row = static_cast<const ISurface&>(m_parent).GetRow(m_area.top + y);
        return row ? row + size_t(m_area.left) * size_t(GetBytesPerPixel()) : nullptr;
    }
    // A point outside the window gives -1 without asking the parent.
    int64_t GetPixel(TPoint<int> at) const override {
        if (at.x < 0 || at.y < 0 || at.x >= GetWidth() || at.y >= GetHeight()) return -1;
        return m_parent.GetPixel({m_area.left + at.x, m_area.top + at.y});
    }
    // For 4-byte pixels the value is written low byte first. For example, 0xFF102030 stores the
    // bytes 30 20 10 FF.
    void Fill(uint32_t value) override {
        const size_t bytes = size_t(GetBytesPerPixel());
        for (int y = 0; y < GetHeight(); ++y) {
            uint8_t* row = GetRow(y);
            for (int x = 0; row && x < GetWidth(); ++x) {
                if (bytes == 1) {
                    row[x] = uint8_t(value);
                } else {
                    const uint8_t pixel[4] = {uint8_t(value), uint8_t(value >> 8), uint8_t(value >> 16),
                                              uint8_t(value >> 24)};
                    std::memcpy(row + size_t(x) * 4, pixel, 4);
                }
            }
        }
    }
    void Clear() override {
        for (int y = 0; y < GetHeight(); ++y) {
            if (uint8_t* row = GetRow(y)) std::memset(row, 0, size_t(GetWidth()) * size_t(GetBytesPerPixel()));
        }
    }
    void ExtendEdges() override {}

private:
    ISurface& m_parent;
    SArea m_area;
};

// Zero means "unknown": SameAs never treats a zero stamp as equal, so draws from surfaces other
// than CSurface always count as changed.
uint64_t StampOf(const ISurface* surface) {
    const auto* cpu = dynamic_cast<const CSurface*>(surface);
    return cpu ? cpu->GetContentStamp() : 0;
}

}  // namespace

// Sources are compared by address and content stamp, not by pixels. A reused address with new
// contents differs by stamp.
bool CSoftwareRenderer::SDraw::SameAs(const SDraw& other) const {
    // A clear has no source; any other draw needs a known, equal stamp.
    const bool samePixels = kind == EDrawKind::Clear || (stamp != 0 && stamp == other.stamp);
    return kind == other.kind && sourceIdentity == other.sourceIdentity && samePixels &&
           at.x == other.at.x && at.y == other.at.y && options.mode == other.options.mode &&
           options.alpha == other.options.alpha && options.colourKey == other.options.colourKey &&
           area == other.area && clearsAll == other.clearsAll;
}

// True when the draw replaces every pixel of its area regardless of what lay beneath, so a later
// blend inside that area does not depend on the previous frame.
bool CSoftwareRenderer::SDraw::Overwrites() const {
    switch (kind) {
    case EDrawKind::Clear:
    case EDrawKind::CopyFirst:
        return true;
    case EDrawKind::Blend:
        // The plain row copy: an opaque source at full alpha, normal mode.
        return options.mode == ELayerMode::Normal && options.alpha >= 255 && sourceIdentity &&
               sourceIdentity->GetPixelBits() == ISurface::kPixelBits32Opaque;
    }
    return false;
}

// Returns true on failure. Dropping the last frame's draws and setting m_lastValid false forces
// the next Present to compose the whole screen. Invalid arguments leave a 0×0 back buffer and no
// presenter.
bool CSoftwareRenderer::Initialise(std::shared_ptr<IFramePresenter> presenter, int width, int height) {
    m_target.reset();
    m_recording = false;
    m_draws.clear();
    m_lastDraws.clear();
    m_lastValid = false;
    if (!presenter || width <= 0 || height <= 0) {
        m_backBuffer.Create(0, 0, ISurface::kPixelBits32Opaque, 0);
        m_presenter.reset();
        return true;
    }
    m_presenter = std::move(presenter);
    return m_backBuffer.Create(width, height, ISurface::kPixelBits32Opaque, 0);
}

// m_lastDraws is kept so that Present can compare this frame with the previous one.
void CSoftwareRenderer::BeginFrame() {
    m_recording = true;
    m_draws.clear();
}

void CSoftwareRenderer::Clear() {
    if (m_target) {
        m_target->Clear();
        return;
    }
    // Outside a frame the back buffer changes at once, so it no longer matches the recorded last
    // frame.
    if (!m_recording) {
        m_backBuffer.Clear();
        m_lastValid = false;
        return;
    }
    SDraw draw;
    draw.kind = EDrawKind::Clear;
    draw.area = FullArea();
    m_draws.push_back(std::move(draw));
}

// Returns true on failure. The placed rectangle is clipped to the target. For example, a 100×50
// image at (-20, 10) on a 640×480 target gives area {0, 10, 80, 60}.
bool CSoftwareRenderer::DrawImage(const SPreparedImage& image, const SBlendOptions& options) {
    if (image.empty || !image.surface || image.surface->GetPixelBits() == ISurface::kPixelBits8) {
        return true;
    }
    ISurface& target = GetTarget();
    const ISurface& source = *image.surface;
    const TPoint<int> at{image.dest.left, image.dest.top};
    const auto placed = TRect<int>::FromSize(at.x, at.y, source.GetWidth(), source.GetHeight());
    const SBlitClip clip = ClipBlit(placed, target.GetWidth(), target.GetHeight());
    if (!clip.valid) {
        return true;
    }
    SDraw draw;
    draw.kind = m_copyFirst ? EDrawKind::CopyFirst : EDrawKind::Blend;
    // A copy-first draw that does not cover the whole target also clears the rest of it, so its
    // effect spans the full target.
    draw.clearsAll = m_copyFirst && (clip.width != target.GetWidth() || clip.height != target.GetHeight());
    draw.at = at;
    draw.options = options;
    draw.area = {clip.destX, clip.destY, clip.destX + clip.width, clip.destY + clip.height};
    // The copy-first request is consumed by this draw even when the mode check below rejects it.
    m_copyFirst = false;
    if (draw.kind == EDrawKind::Blend && (int(options.mode) < 0 || int(options.mode) > int(ELayerMode::Screen))) {
        return true;
    }
    // Immediate path: only the address is kept, since the draw happens now. Drawing straight into
    // the back buffer invalidates last-frame comparison.
    if (m_target || !m_recording) {
        draw.sourceIdentity = &source;
        if (!m_target) m_lastValid = false;
        return DrawNow(target, draw);
    }
    // Recorded draws hold the surface so that it outlives the caller until Present composes it.
    draw.source = image.surface;
    draw.sourceIdentity = draw.source.get();
    draw.stamp = StampOf(draw.sourceIdentity);
    if (draw.clearsAll) draw.area = FullArea();
    m_draws.push_back(std::move(draw));
    return false;
}

// Returns the copy or blend result. An unknown kind reports failure.
bool CSoftwareRenderer::DrawNow(ISurface& target, const SDraw& draw) {
    switch (draw.kind) {
    case EDrawKind::Clear:
        target.Clear();
        return false;
    case EDrawKind::CopyFirst:
        if (draw.clearsAll) target.Clear();
        return CopySurface(target, *draw.sourceIdentity, draw.at);
    case EDrawKind::Blend:
        return BlendSurface(target, *draw.sourceIdentity, draw.at, draw.options);
    }
    return true;
}

// The area is recomputed from scratch each frame. Everything outside it must already be correct in
// the back buffer from the previous frame.
SArea CSoftwareRenderer::ChangedArea() const {
    if (!m_lastValid) return FullArea();
    SArea changed;
    // Draws that differ from the last frame's at the same place in the
    // order: both the old and the new one's area. A draw added or removed
    // shifts the rest, which then all count as changed.
    const size_t common = std::min(m_draws.size(), m_lastDraws.size());
    // Example: last frame A, B, C and this frame A, B′, C change only the areas of B and B′. With
    // this frame A, C instead, index 1 compares C with B (both areas), and B's old C area is added
    // below.
    for (size_t i = 0; i < common; ++i) {
        if (!m_draws[i].SameAs(m_lastDraws[i])) {
            changed = Union(changed, Union(m_draws[i].area, m_lastDraws[i].area));
        }
    }
    for (size_t i = common; i < m_draws.size(); ++i) changed = Union(changed, m_draws[i].area);
    for (size_t i = common; i < m_lastDraws.size(); ++i) changed = Union(changed, m_lastDraws[i].area);
    // A blend not wholly over an earlier overwrite of this frame mixes with
    // what the last frame left there, so it changes the picture every frame.
    constexpr size_t kMaxOverwrites = 16;
    std::vector<SArea> overwrites;
    for (const SDraw& draw : m_draws) {
        if (draw.Overwrites()) {
            // Past 16 overwrites, further ones are not recorded. Blends over them then count as
            // changed, which only widens the area.
            if (overwrites.size() < kMaxOverwrites) overwrites.push_back(draw.area);
            continue;
        }
        const bool covered = std::any_of(overwrites.begin(), overwrites.end(),
                                         [&](const SArea& base) { return Contains(base, draw.area); });
        if (!covered) changed = Union(changed, draw.area);
    }
    return Intersect(changed, FullArea());
}

// A partial area is drawn through a window so that every draw, including Clear, stays within it.
// The rest of the back buffer keeps last frame's pixels.
void CSoftwareRenderer::Compose(const SArea& area) {
    if (area.IsEmpty()) return;
    const bool whole = area == FullArea();
    CSurfaceWindow window(m_backBuffer, area);
    ISurface& target = whole ? static_cast<ISurface&>(m_backBuffer) : window;
    for (const SDraw& draw : m_draws) {
        const SArea touched = Intersect(draw.area, area);
        if (touched.IsEmpty()) continue;
        if (whole) {
            DrawNow(target, draw);
            continue;
        }
        // Positions are relative to the window's corner.
        SDraw moved = draw;
        moved.at = {draw.at.x - area.left, draw.at.y - area.top};
        DrawNow(target, moved);
    }
}

bool CSoftwareRenderer::Present() {
    if (m_recording) {
        m_recording = false;
        // Only the changed area is composed. This relies on the back buffer still holding the
        // previous frame everywhere else.
        m_composed = ChangedArea();
        Compose(m_composed);
        // Kept for comparison only: the sources may go (and their memory be
        // reused, which their unique stamps tell apart).
        for (SDraw& draw : m_draws) draw.source.reset();
        // Swapping keeps this frame's draws for the next comparison and reuses the old vector's
        // storage.
        m_lastDraws.swap(m_draws);
        m_draws.clear();
        m_lastValid = true;
    } else {
        // Without a recorded frame, drawing went straight into the back buffer, so the whole frame
        // is reported as changed.
        m_composed = FullArea();
    }
    const uint8_t* pixels = static_cast<const CSurface&>(m_backBuffer).GetRow(0);
    // Returns true when there is nothing to present to or the back buffer has no pixels.
    if (!m_presenter || !pixels) {
        return true;
    }
    // An empty area gives a zero-sized rectangle rather than a negative one.
    const auto changed = TRect<int>::FromSize(m_composed.left, m_composed.top,
                                              std::max(0, m_composed.right - m_composed.left),
                                              std::max(0, m_composed.bottom - m_composed.top));
    return m_presenter->PresentChanged(pixels, m_backBuffer.GetWidth(), m_backBuffer.GetHeight(),
                                       m_backBuffer.GetPitch(), changed);
}

void CSoftwareRenderer::Capture(ISurface& surface) {
    // Composing mid-frame consumes the recorded draws. Comparison is invalidated because the next
    // frame cannot be diffed against them.
    if (m_recording) {
        // Asked in the middle of a frame: what is recorded so far is drawn.
        Compose(FullArea());
        m_draws.clear();
        m_lastValid = false;
    }
    // A failed Create returns without copying.
    if (surface.Create(GetWidth(), GetHeight(), ISurface::kPixelBits32Opaque, 0)) {
        return;
    }
    for (int y = 0; y < GetHeight(); ++y) {
        std::memcpy(surface.GetRow(y), static_cast<const CSurface&>(m_backBuffer).GetRow(y),
                    size_t(m_backBuffer.GetPitch()));
    }
}

}  // namespace korvane

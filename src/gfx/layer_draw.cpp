// Software drawing of a prepared layer image: copy-first or blend.
#include "gfx/layer_draw.h"

#include <algorithm>
#include <cmath>

#include "gfx/software_renderer.h"

namespace korvane {

bool DrawLayerImage(IGraphicsRenderer& renderer, const SPreparedImage& image, double alpha, ELayerMode mode,
                    uint32_t colourKey) {
    if (!(alpha > 0)) {  // also NaN
        return true;
    }
    if (image.empty || !image.surface || image.surface->GetPixelBits() == ISurface::kPixelBits8) {
        return true;
    }
    SBlendOptions options;
    options.mode = mode;
    // Alpha is clamped to 1, then rounded half up: 0.5 gives floor(127.5 + 0.5) = 128, 3.0 gives
    // 255, and 0.001 gives 0, which still goes on to draw.
    options.alpha = int(std::floor(std::min(alpha, 1.0) * 255 + 0.5));
    options.colourKey = colourKey;
    if (renderer.HasLayerEffect()) {
        SLayerDraw draw;
        draw.image = image.surface;
        draw.clip = TRect<int>::FromSize(0, 0, 0, 0);
        // Only the top-left corner of dest places the image; its width and height come from the
        // image surface itself.
        draw.world = SAffine2D::Translation(image.dest.left, image.dest.top);
        draw.alpha = options.alpha;
        draw.mode = mode;
        draw.colourKey = colourKey;
        return renderer.DrawLayer(draw);
    }
    // The software renderer may keep the draw for the end of the frame,
    // where it composes only what changed.
    if (auto* software = dynamic_cast<CSoftwareRenderer*>(&renderer)) {
        return software->DrawImage(image, options);
    }
    ISurface& target = renderer.GetTarget();
    const ISurface& source = *image.surface;
    const TPoint<int> at{image.dest.left, image.dest.top};
    const auto placed = TRect<int>::FromSize(at.x, at.y, source.GetWidth(), source.GetHeight());
    // The clipped extent decides whether anything is drawn at all and whether a copy covers the
    // whole target.
    const SBlitClip clip = ClipBlit(placed, target.GetWidth(), target.GetHeight());
    if (!clip.valid) {
        return true;
    }
    if (renderer.GetCopyFirst()) {
        // A copy that does not fill the target would leave the previous contents around it, so the
        // target is cleared first.
        if (clip.width != target.GetWidth() || clip.height != target.GetHeight()) {
            target.Clear();
        }
        // The flag is reset before the copy, so it is spent even if CopySurface reports that
        // nothing was drawn.
        renderer.SetCopyFirst(false);
        return CopySurface(target, source, at);
    }
    return BlendSurface(target, source, at, options);
}

}  // namespace korvane

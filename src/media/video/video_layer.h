// IVideoLayer: a movie decoder that a layer advances once per render.
#pragma once

#include <cstdint>
#include <memory>

#include "display/korvane_layer.h"
#include "fs/file.h"
#include "gfx/surface.h"

namespace korvane {

// Movie pictures larger than this on either side are refused before any
// memory is given to them (the engine's surface limit).
constexpr int kMaxMovieSide = CSurface::kMaxSide;

// The animator of a movie layer. Main thread only, except where a decoder
// says otherwise about its own thread.
class IVideoLayer : public ILayerAnimator {
public:
    // Opens `file` (shared, read from its start) and puts the first picture
    // into `surface` (created by the decoder; may be null for a decoder that
    // only supplies an alpha plane). Returns true on failure.
    virtual bool Open(std::shared_ptr<ISurface> surface, std::shared_ptr<CFile> file, bool loop) = 0;
    // Brings the surface up to the frame due at the animation clock's now.
    void Advance() override = 0;
    // False once a movie that does not loop has reached its end.
    bool IsPlaying() const override = 0;
    // Frame-skip threshold in milliseconds; -1 never skips ahead.
    virtual void SetDelayMargin(int32_t milliseconds) = 0;
};

}  // namespace korvane

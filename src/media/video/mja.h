// CMja: the engine's movie container of one JPEG per frame, decoded on the
// main thread.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "gfx/jpeg_loader.h"
#include "media/video/video_layer.h"

namespace korvane {

// The file: "MJA", a flags byte (bit 0: every frame has an alpha plane), the
// frame rate (u32 LE), then frame records up to the end of the file: the
// colour JPEG's size (u32 LE) and bytes, and with flag bit 0 the alpha
// plane's size and bytes (a one-component JPEG of the same size). There is
// no frame count: Open walks the records once and keeps an index.
class CMja final : public IVideoLayer {
public:
    // Rates outside 1..kMaxRate are refused: 0 would make a frame last
    // forever, and no movie needs more frames a second than milliseconds.
    static constexpr uint32_t kMaxRate = 1000;
    // One frame's JPEG may not be larger than this: its buffer is made once
    // at Open, before any of it is known to be a picture.
    static constexpr uint32_t kMaxFrameBytes = 64u << 20;

    struct SFrameRecord {
        uint32_t offset = 0;  // of the colour JPEG
        uint32_t colorSize = 0;
        uint32_t alphaSize = 0;
    };

    // Fails on a wrong magic, a short or unusable rate, a record that runs
    // past the end of the file or is too large, no frame at all, or a first
    // frame that does not decode (which also refuses pictures larger than
    // the engine's surface limit).
    bool Open(std::shared_ptr<ISurface> surface, std::shared_ptr<CFile> file, bool loop) override;
    void Advance() override;
    bool IsPlaying() const override { return m_frameTime != 0.0f; }
    void SetDelayMargin(int32_t) override {}  // every frame is decoded on time anyway

    const std::vector<SFrameRecord>& Frames() const { return m_frames; }
    uint8_t Flags() const { return m_flags; }
    float FrameTime() const { return m_frameTime; }

private:
    bool HasAlpha() const { return (m_flags & 1) != 0; }
    bool BuildIndex();
    // Puts frame `index` on the surface; true on failure.
    bool DecodeFrame(size_t index);

    CJpg m_jpeg;
    std::shared_ptr<ISurface> m_surface;
    std::shared_ptr<CFile> m_file;
    uint8_t m_flags = 0;
    std::vector<SFrameRecord> m_frames;
    bool m_loop = false;
    bool m_started = false;    // the first Advance starts the clock
    uint32_t m_startTime = 0;
    float m_frameTime = 0.0f;  // ms; 0: stopped
    size_t m_shownFrame = SIZE_MAX;  // the frame on the surface
    std::vector<uint8_t> m_color;
    std::vector<uint8_t> m_alpha;
};

}  // namespace korvane

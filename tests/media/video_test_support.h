// Shared pieces of the movie tests: generated movies on disk, opened files,
// colour comparison within a codec's tolerance, and a published clock.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <climits>
#include <cmath>
#include <cstdlib>
#include <memory>
#include <string>

#include "display/animation_clock.h"
#include "fs/file.h"
#include "fs/temp_dir.h"
#include "gfx/surface.h"
#include "movie_gen.h"

namespace korvane {

// Lossy codecs move a flat colour by a few steps; these tolerances stay far
// below the distance between the generator's colours.
constexpr int kJpegTolerance = 8;
constexpr int kTheoraTolerance = 12;

inline std::shared_ptr<CFile> OpenMovieFile(const CTempDir& dir, const std::string& name) {
    auto file = std::make_shared<CFile>();
    if (file->Open(dir.Engine(name))) return nullptr;
    return file;
}

// Whether the B, G, R bytes at (x, y) are within `tolerance` of `color`.
inline testing::AssertionResult PixelNear(const ISurface& surface, int x, int y, moviegen::SColor color,
                                          int tolerance) {
    const uint8_t* row = surface.GetRow(y);
    if (!row) return testing::AssertionFailure() << "no row " << y;
    const uint8_t* p = row + x * 4;
    const int got[3] = {p[2], p[1], p[0]};
    const int want[3] = {color.r, color.g, color.b};
    for (int i = 0; i < 3; ++i) {
        if (std::abs(got[i] - want[i]) > tolerance) {
            return testing::AssertionFailure() << "pixel (" << x << "," << y << ") is " << got[0] << "," << got[1]
                                               << "," << got[2] << ", expected " << want[0] << "," << want[1] << ","
                                               << want[2];
        }
    }
    return testing::AssertionSuccess();
}

// Both halves of the surface show frame `index` of `movie`.
inline testing::AssertionResult ShowsFrame(const ISurface& surface, const moviegen::SMovie& movie, int index,
                                           int tolerance) {
    const int y = movie.height / 2;
    const int left = movie.width / 4;
    const int right = movie.width * 3 / 4;
    testing::AssertionResult a = PixelNear(surface, left, y, moviegen::ColorAt(movie, index, left), tolerance);
    if (!a) return a << " (left half, frame " << index << ")";
    testing::AssertionResult b = PixelNear(surface, right, y, moviegen::ColorAt(movie, index, right), tolerance);
    if (!b) return b << " (right half, frame " << index << ")";
    return testing::AssertionSuccess();
}

inline moviegen::SMovie TestMovie(int frames, int width = 64, int height = 48, int rate = 30) {
    moviegen::SMovie movie;
    movie.width = width;
    movie.height = height;
    movie.rate = rate;
    movie.frames = moviegen::DistinctFrames(frames);
    return movie;
}

// The engine frame time of frame `frame` at 60 frames a second.
inline uint32_t FrameTime(int frame) { return uint32_t(int64_t(frame) * 1000 / 60); }

// What the decode thread and Advance do together when the decoder always
// keeps up and every frame is a key frame: the frame shown after each
// Advance, or -1 before the first.
class CFrameModel {
public:
    CFrameModel(float frameTime, int delayMargin, int skipLimit)
        : m_frameTime(frameTime), m_margin(delayMargin), m_skipLimit(skipLimit) {}
    int Advance(uint32_t now, int frames, bool loop) {
        // Between Advances the thread consumes packets up to the target.
        const int last = loop ? INT32_MAX : frames - 1;
        if (m_target > m_decoded && m_decoded < last) {
            m_decoded = std::min(m_target, last);
            m_ready = true;
        }
        if (!m_started) {
            m_started = true;
            m_start = now;
        }
        if (m_ready) {
            m_shown = m_decoded;
            m_ready = false;
        }
        const int index = int(std::floor(double(now - m_start) / double(m_frameTime)));
        const int behind = index - m_decoded;
        if (behind >= 0) {
            m_target += 1;
            if (behind > 0 && m_margin >= 0 && behind * m_frameTime > float(m_margin)) {
                m_target += std::min(m_skipLimit, behind);
            }
        }
        return m_shown;
    }
    int Picture(int frames) const { return m_shown % frames; }
    int Target() const { return m_target; }

private:
    float m_frameTime;
    int m_margin;
    int m_skipLimit;
    bool m_started = false;
    uint32_t m_start = 0;
    bool m_ready = false;
    int m_decoded = -1;
    int m_target = 0;
    int m_shown = -1;
};

}  // namespace korvane

// CMja: the index walk, frames on the frame clock, alpha planes, and files
// that are truncated, lying or too large.
#include <gtest/gtest.h>

#include <cmath>

#include "media/video/mja.h"
#include "video_test_support.h"

namespace korvane {
namespace {

using moviegen::SMovie;

// Encodes a value little-endian, low byte first: 30 becomes "\x1e\0\0\0".
std::string U32(uint32_t value) {
    std::string out;
    for (int i = 0; i < 4; ++i) out.push_back(char((value >> (8 * i)) & 0xFF));
    return out;
}

// Each test gets one temporary directory, one CMja and the surface it draws into.
class CMjaTest : public testing::Test {
protected:
    // Writes the bytes as movie.mja and opens them onto a fresh surface. Open returns false for a
    // good file and true for a broken one.
    bool Open(const std::string& bytes, bool loop = false) {
        m_dir.Write("movie.mja", bytes);
        m_surface = std::make_shared<CSurface>();
        return m_mja.Open(m_surface, OpenMovieFile(m_dir, "movie.mja"), loop);
    }
    // One Advance at engine frame `frame`.
    void AdvanceAt(int frame) {
        // The clock scope sets the animation time to engine frame `frame`'s time for just this
        // Advance.
        CAnimationClockScope clock(FrameTime(frame));
        m_mja.Advance();
    }

    CTempDir m_dir;
    CMja m_mja;
    std::shared_ptr<CSurface> m_surface;
};

TEST_F(CMjaTest, OpensAndIndexesEveryFrame) {
    const SMovie movie = TestMovie(5);
    ASSERT_FALSE(Open(moviegen::MjaBytes(movie, false)));
    EXPECT_EQ(m_mja.Frames().size(), 5u);
    // FrameTime is in milliseconds per movie frame.
    EXPECT_FLOAT_EQ(m_mja.FrameTime(), 1000.0f / 30.0f);
    EXPECT_EQ(m_mja.Flags(), 0);
    EXPECT_TRUE(m_mja.IsPlaying());
    EXPECT_EQ(m_surface->GetWidth(), movie.width);
    EXPECT_EQ(m_surface->GetPixelBits(), ISurface::kPixelBits32Opaque);
    // The first frame is already on the surface after Open, before any Advance.
    EXPECT_TRUE(ShowsFrame(*m_surface, movie, 0, kJpegTolerance));
    // The records lie one after another from byte 8.
    EXPECT_EQ(m_mja.Frames()[0].offset, 12u);
    // Each record is a 4-byte size followed by the JPEG. The second record starts after the
    // first's colour bytes plus its size field.
    EXPECT_EQ(m_mja.Frames()[1].offset, 12u + m_mja.Frames()[0].colorSize + 4u);
}

TEST_F(CMjaTest, ShowsTheFrameDueOnTheClockAndStopsOnTheLast) {
    const SMovie movie = TestMovie(4, 32, 16, 20);  // 50 ms a frame
    ASSERT_FALSE(Open(moviegen::MjaBytes(movie, false)));
    AdvanceAt(6);  // starts the clock at 100 ms; frame 0 stays
    EXPECT_TRUE(ShowsFrame(*m_surface, movie, 0, kJpegTolerance));
    const double start = FrameTime(6);
    for (int frame = 7; frame < 18; ++frame) {
        AdvanceAt(frame);
        // Frame due = elapsed ms / 50 since the clock started at engine frame 6. Engine frame 9 is
        // at 150 ms, 50 ms in, so frame 1 is due.
        const int due = int(std::floor((FrameTime(frame) - start) / 50.0));
        // Clamped to the last index, 3.
        const int expected = std::min(due, 3);
        EXPECT_TRUE(ShowsFrame(*m_surface, movie, expected, kJpegTolerance)) << "engine frame " << frame;
        // Playing stops once the due index reaches the last frame.
        EXPECT_EQ(m_mja.IsPlaying(), due < 3) << "engine frame " << frame;
    }
    EXPECT_TRUE(ShowsFrame(*m_surface, movie, 3, kJpegTolerance));
}

TEST_F(CMjaTest, LoopingRestartsTheClockAtTheLastFrame) {
    const SMovie movie = TestMovie(3, 32, 16, 20);
    ASSERT_FALSE(Open(moviegen::MjaBytes(movie, false), true));
    AdvanceAt(0);
    bool sawRestart = false;
    for (int frame = 1; frame < 40; ++frame) {
        AdvanceAt(frame);
        EXPECT_TRUE(m_mja.IsPlaying());
        // Frames 0..2 take 150 ms. Past engine frame 12 (200 ms), frame 0 can only show again
        // after a restart.
        if (frame > 12 && ShowsFrame(*m_surface, movie, 0, kJpegTolerance)) sawRestart = true;
    }
    EXPECT_TRUE(sawRestart);
}

TEST_F(CMjaTest, AlphaPlanesBecomeTheAlphaChannel) {
    const SMovie movie = TestMovie(3);
    ASSERT_FALSE(Open(moviegen::MjaBytes(movie, true)));
    // Flag 1 marks alpha planes and switches the surface to 32-bit alpha pixels.
    EXPECT_EQ(m_mja.Flags(), 1);
    EXPECT_EQ(m_surface->GetPixelBits(), ISurface::kPixelBits32Alpha);
    // Byte 3 of each 4-byte pixel is alpha, here for pixel 10 of row 10.
    EXPECT_NEAR(m_surface->GetRow(10)[10 * 4 + 3], movie.frames[0].alpha, kJpegTolerance);
    EXPECT_GT(m_mja.Frames()[0].alphaSize, 0u);
}

TEST_F(CMjaTest, RefusesBrokenFilesWithoutReadingPastThem) {
    const SMovie movie = TestMovie(2, 16, 16);
    const std::string good = moviegen::MjaBytes(movie, false);
    const std::string goodAlpha = moviegen::MjaBytes(movie, true);
    // One valid 16×16 three-channel JPEG of flat value 100, reused as the frame in the hand-built
    // files.
    const std::string frame = moviegen::JpegBytes(std::vector<uint8_t>(16 * 16 * 3, 100), 16, 16, 3);
    // A JPEG whose header claims 20000 × 20000 pixels: its size field patched.
    std::string huge = frame;
    // Finds the FF C0 (SOF0) marker. Bytes 5–8 after it are height then width, big-endian, both
    // set to 20000. The i + 8 bound keeps the writes inside the string.
    for (size_t i = 0; i + 8 < huge.size(); ++i) {
        if (uint8_t(huge[i]) == 0xFF && uint8_t(huge[i + 1]) == 0xC0) {
            huge[i + 5] = char(20000 >> 8);
            huge[i + 6] = char(20000 & 0xFF);
            huge[i + 7] = char(20000 >> 8);
            huge[i + 8] = char(20000 & 0xFF);
            break;
        }
    }
    struct SCase {
        const char* name;
        std::string bytes;
    };
    // Every case is empty, truncated, inconsistent or oversized. "size near 4 GiB" claims
    // 0xFFFFFFF0 bytes with only one small frame behind them.
    const SCase cases[] = {
        {"empty", ""},
        {"wrong magic", "MJB" + good.substr(3)},
        {"magic only", "MJA"},
        {"short rate", std::string("MJA\0", 4) + std::string("\x1e\0", 2)},
        {"rate 0", std::string("MJA\0", 4) + U32(0) + U32(uint32_t(frame.size())) + frame},
        {"absurd rate", std::string("MJA\0", 4) + U32(1000000) + U32(uint32_t(frame.size())) + frame},
        {"no frame record", std::string("MJA\0", 4) + U32(30)},
        {"torn size field", good + "\x01\x02"},
        {"size past the end", std::string("MJA\0", 4) + U32(30) + U32(uint32_t(frame.size() + 1)) + frame},
        {"size near 4 GiB", std::string("MJA\0", 4) + U32(30) + U32(0xFFFFFFF0u) + frame},
        {"zero-size record", std::string("MJA\0", 4) + U32(30) + U32(0)},
        {"truncated last frame", good.substr(0, good.size() - 10)},
        {"alpha flag without planes", std::string("MJA\x01", 4) + U32(30) + U32(uint32_t(frame.size())) + frame},
        {"alpha size past the end", goodAlpha.substr(0, goodAlpha.size() - 1)},
        {"frame not a JPEG", std::string("MJA\0", 4) + U32(30) + U32(8) + "notajpeg"},
        {"frame beyond the surface limit", std::string("MJA\0", 4) + U32(30) + U32(uint32_t(huge.size())) + huge},
    };
    // A fresh CMja and surface per case; bad.mja is overwritten each time.
    for (const SCase& c : cases) {
        CMja mja;
        m_dir.Write("bad.mja", c.bytes);
        auto surface = std::make_shared<CSurface>();
        // Every broken file must make Open return true and leave the movie not playing.
        EXPECT_TRUE(mja.Open(surface, OpenMovieFile(m_dir, "bad.mja"), false)) << c.name;
        EXPECT_FALSE(mja.IsPlaying()) << c.name;
        // The surface stays empty or at most 16×16, so the 20000 × 20000 header never enlarges it.
        EXPECT_LE(int64_t(surface->GetWidth()) * surface->GetHeight(), 16 * 16) << c.name;
    }
}

}  // namespace
}  // namespace korvane

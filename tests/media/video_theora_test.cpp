// CTheora: lock-step decoding against a model of the frame requests, the
// delay margin, looping, the alpha companion, other streams, and headers
// that are truncated, lying or too large.
#include <gtest/gtest.h>

#include <cmath>

#include <ogg/ogg.h>

#include "media/video/theora.h"
#include "sound_gen.h"
#include "video_test_support.h"

namespace korvane {
namespace {

using moviegen::SMovie;

class CTheoraTest : public testing::Test {
protected:
    // Returns nullptr when CTheora::Open reports failure with true. Each call replaces m_surface,
    // so the surface a test checks belongs to the movie opened last.
    std::shared_ptr<CTheora> Open(const std::string& name, const std::string& bytes, bool loop = false) {
        m_dir.Write(name, bytes);
        m_surface = std::make_shared<CSurface>();
        auto theora = std::make_shared<CTheora>();
        if (theora->Open(m_surface, OpenMovieFile(m_dir, name), loop)) return nullptr;
        return theora;
    }

    CTempDir m_dir;
    std::shared_ptr<CSurface> m_surface;
};

// 25 pictures a second give 1000 ÷ 25 = 40 ms a frame. The skip limit equals that rate, and the
// surface is 32-bit with alpha even without a companion.
TEST_F(CTheoraTest, OpensWithThePictureSizeAndRate) {
    const SMovie movie = TestMovie(4, 40, 24, 25);
    auto theora = Open("movie.ogv", moviegen::TheoraBytes(movie));
    ASSERT_TRUE(theora);
    EXPECT_EQ(m_surface->GetWidth(), 40);
    EXPECT_EQ(m_surface->GetHeight(), 24);
    EXPECT_EQ(m_surface->GetPixelBits(), ISurface::kPixelBits32Alpha);
    EXPECT_FLOAT_EQ(theora->FrameTime(), 40.0f);
    EXPECT_EQ(theora->SkipLimit(), 25);
    EXPECT_TRUE(theora->IsPlaying());
    EXPECT_FALSE(theora->HasCompanion());
}

TEST_F(CTheoraTest, ShowsEachFrameWhenTheModelSaysAndEndsOnTheLast) {
    const SMovie movie = TestMovie(6);
    auto theora = Open("movie.ogv", moviegen::TheoraBytes(movie, {.keyframeInterval = 1}));
    ASSERT_TRUE(theora);
    // A margin of −1 turns skipping off in the model, so it predicts every frame in turn.
    CFrameModel model(theora->FrameTime(), -1, theora->SkipLimit());
    int frame = 0;
    // The default rate of 30 gives 33.3 ms a frame against 16.7 ms an engine frame, so six frames
    // must end well before 40 engine frames.
    for (; frame < 40 && theora->IsPlaying(); ++frame) {
        // The scope publishes this engine time as the clock that Advance reads during this
        // iteration.
        CAnimationClockScope clock(FrameTime(frame));
        theora->Advance();
        const int shown = model.Advance(FrameTime(frame), 6, false);
        // The model returns −1 before its first picture, when there is nothing to check yet.
        if (shown >= 0) {
            EXPECT_TRUE(ShowsFrame(*m_surface, movie, shown, kTheoraTolerance)) << "engine frame " << frame;
        }
    }
    EXPECT_FALSE(theora->IsPlaying());
    EXPECT_LT(frame, 40);
    // Stopped: the surface keeps the last picture, further Advances do nothing.
    CAnimationClockScope clock(FrameTime(100));
    theora->Advance();
    EXPECT_TRUE(ShowsFrame(*m_surface, movie, 5, kTheoraTolerance));
}

TEST_F(CTheoraTest, TheDelayMarginSkipsAheadAfterALateFrame) {
    struct SCase {
        const char* name;
        int margin;
    };
    const SCase cases[] = {{"no margin: every frame in turn", -1}, {"margin 0", 0}, {"margin 100 ms", 100}};
    const SMovie movie = TestMovie(40);
    const std::string bytes = moviegen::TheoraBytes(movie, {.keyframeInterval = 1});
    for (const SCase& c : cases) {
        auto theora = Open("movie.ogv", bytes);
        ASSERT_TRUE(theora);
        theora->SetDelayMargin(c.margin);
        // Traced through the model: at 416 ms the frame due is floor(416 ÷ 33.3) = 12 while frame
        // 1 is decoded, 11 behind. With no margin the target only moves from 1 to 2. With margin
        // 0, or 100 ms (11 × 33.3 ≈ 367 > 100), it also jumps by min(25, 11), to 13.
        CFrameModel model(theora->FrameTime(), c.margin, theora->SkipLimit());
        // Two frames on time, then one 400 ms late, then on time again.
        const uint32_t times[] = {0, 16, 416, 433, 450, 466, 483, 500};
        for (uint32_t now : times) {
            CAnimationClockScope clock(now);
            theora->Advance();
            const int shown = model.Advance(now, 40, false);
            if (shown >= 0) {
                EXPECT_TRUE(ShowsFrame(*m_surface, movie, shown, kTheoraTolerance)) << c.name << " at " << now;
            }
        }
        // With no margin the target grows by one per late Advance and ends near 7. With margin 0
        // it passes 14 once the jump is decoded and the clock catches up. The 100 ms case is only
        // compared with the model.
        if (c.margin < 0) {
            EXPECT_LE(theora->Target(), 9) << c.name;
        }
        if (c.margin == 0) {
            EXPECT_GE(theora->Target(), 14) << c.name;
        }
    }
}

TEST_F(CTheoraTest, LoopingStartsOverAndKeepsCounting) {
    const SMovie movie = TestMovie(4);
    // When looping, the model's frame count goes on past the last picture, so shown % 4 is the
    // picture expected.
    auto theora = Open("movie.ogv", moviegen::TheoraBytes(movie, {.keyframeInterval = 1}), true);
    ASSERT_TRUE(theora);
    CFrameModel model(theora->FrameTime(), -1, theora->SkipLimit());
    // 40 engine frames are about 650 ms, roughly 19 frames at 30 a second, so the four-frame movie
    // loops several times and must never stop.
    for (int frame = 0; frame < 40; ++frame) {
        CAnimationClockScope clock(FrameTime(frame));
        theora->Advance();
        const int shown = model.Advance(FrameTime(frame), 4, true);
        if (shown >= 0) {
            EXPECT_TRUE(ShowsFrame(*m_surface, movie, shown % 4, kTheoraTolerance)) << "engine frame " << frame;
        }
        EXPECT_TRUE(theora->IsPlaying());
    }
    // More than eight decoded frames means the four-frame movie was decoded past its end at least
    // twice.
    EXPECT_GT(theora->DecodedCount(), 8);
}

TEST_F(CTheoraTest, TheCompanionsLumaIsTheAlpha) {
    const SMovie movie = TestMovie(3);
    // Written beside movie.ogv under the _m name with the alpha encoded as luma; Open must find it
    // as the companion.
    m_dir.Write("movie_m.ogv", moviegen::TheoraBytes(movie, {.keyframeInterval = 1, .alphaAsLuma = true}));
    auto theora = Open("movie.ogv", moviegen::TheoraBytes(movie, {.keyframeInterval = 1}));
    ASSERT_TRUE(theora);
    EXPECT_TRUE(theora->HasCompanion());
    for (int frame = 0; frame < 3; ++frame) {
        CAnimationClockScope clock(FrameTime(frame));
        theora->Advance();
    }
    // After the third Advance frame 1 is shown (frame 0 after the second).
    EXPECT_TRUE(ShowsFrame(*m_surface, movie, 1, kTheoraTolerance));
    // Byte 3 of each 4-byte pixel is the alpha, and pixel (20, 20) must carry frame 1's alpha
    // taken from the companion's luma.
    EXPECT_NEAR(m_surface->GetRow(20)[20 * 4 + 3], movie.frames[1].alpha, kTheoraTolerance);
}

TEST_F(CTheoraTest, AnUnusableCompanionLeavesTheMovieOpaque) {
    const SMovie movie = TestMovie(3);
    // A companion that is not a movie must not stop the main movie from opening, and its pixels
    // keep alpha 255.
    m_dir.Write("movie_m.ogv", "not a movie");
    auto theora = Open("movie.ogv", moviegen::TheoraBytes(movie, {.keyframeInterval = 1}));
    ASSERT_TRUE(theora);
    EXPECT_FALSE(theora->HasCompanion());
    for (int frame = 0; frame < 2; ++frame) {
        CAnimationClockScope clock(FrameTime(frame));
        theora->Advance();
    }
    EXPECT_EQ(m_surface->GetRow(20)[20 * 4 + 3], 255);
}

TEST_F(CTheoraTest, ASoundStreamIsPassedOver) {
    const SMovie movie = TestMovie(4);
    soundgen::STone tone;
    tone.frames = 44100 / 5;
    // The .mja name holds an Ogg file with Theora and Vorbis. CTheora must pass over the Vorbis
    // packets and still keep to the pictures' timing.
    auto theora = Open("movie.mja", moviegen::TheoraBytes(movie, {.keyframeInterval = 1, .sound = soundgen::TonePcm(tone)}));
    ASSERT_TRUE(theora);
    for (int frame = 0; frame < 3; ++frame) {
        CAnimationClockScope clock(FrameTime(frame));
        theora->Advance();
    }
    EXPECT_TRUE(ShowsFrame(*m_surface, movie, 1, kTheoraTolerance));
}

// Rewrites the packets of an Ogg file, changing the first packet with `edit`.
std::string EditFirstPacket(const std::string& bytes, void (*edit)(std::string& packet)) {
    // All bytes go into the sync layer at once, so ogg_sync_pageout can return every page without
    // further reads.
    ogg_sync_state sync;
    ogg_sync_init(&sync);
    char* buffer = ogg_sync_buffer(&sync, long(bytes.size()));
    std::copy(bytes.begin(), bytes.end(), buffer);
    ogg_sync_wrote(&sync, long(bytes.size()));
    ogg_stream_state in, out;
    bool first = true;
    std::string result;
    ogg_page page;
    bool edited = false;
    while (ogg_sync_pageout(&sync, &page) == 1) {
        if (first) {
            // Both streams take the first page's serial number. ogg_stream_pagein refuses pages
            // with any other serial, so only the first logical stream is copied.
            ogg_stream_init(&in, ogg_page_serialno(&page));
            ogg_stream_init(&out, ogg_page_serialno(&page));
            first = false;
        }
        ogg_stream_pagein(&in, &page);
        ogg_packet packet;
        while (ogg_stream_packetout(&in, &packet) == 1) {
            std::string body(reinterpret_cast<const char*>(packet.packet), size_t(packet.bytes));
            // Only the very first packet, the identification header, is passed to edit.
            if (!edited) {
                edit(body);
                edited = true;
            }
            // The copy keeps the original granule position and begin/end flags; only its data
            // pointer and length point at the edited body.
            ogg_packet copy = packet;
            copy.packet = reinterpret_cast<unsigned char*>(body.data());
            copy.bytes = long(body.size());
            ogg_stream_packetin(&out, &copy);
            ogg_page written;
            // Flushing after each packet puts every packet on its own page, so page boundaries may
            // differ from the input while packet contents do not.
            while (ogg_stream_flush(&out, &written) != 0) {
                result.append(reinterpret_cast<const char*>(written.header), size_t(written.header_len));
                result.append(reinterpret_cast<const char*>(written.body), size_t(written.body_len));
            }
        }
    }
    // The streams were initialised only if a page was found; an input without pages never touched
    // them.
    if (!first) {
        ogg_stream_clear(&in);
        ogg_stream_clear(&out);
    }
    ogg_sync_clear(&sync);
    return result;
}

TEST_F(CTheoraTest, RefusesBrokenFilesCleanly) {
    const SMovie movie = TestMovie(3, 32, 32);
    const std::string good = moviegen::TheoraBytes(movie);
    soundgen::STone tone;
    tone.frames = 4410;
    // The identification header: frame size in macroblocks at bytes 10..13,
    // picture size (24 bits each) at 14..19, frame rate at 22..29.
    const std::string hugeFrame = EditFirstPacket(good, [](std::string& p) {
        // All-ones macroblock counts and a large picture size describe a frame beyond what the
        // surface allows.
        p[10] = p[11] = p[12] = p[13] = char(0xFF);
        p[14] = p[15] = p[16] = p[17] = p[18] = p[19] = char(0x0F);
    });
    // Zeroing bytes 22 to 25, the start of the frame-rate field.
    const std::string zeroRate = EditFirstPacket(good, [](std::string& p) { p[22] = p[23] = p[24] = p[25] = 0; });
    // Changing one byte of the codec signature makes the header match no codec CTheora reads.
    const std::string notTheora = EditFirstPacket(good, [](std::string& p) { p[1] = 'x'; });
    // An empty result would mean the rewrite found no page, and then the edited cases would fail
    // for the wrong reason.
    ASSERT_FALSE(hugeFrame.empty());
    struct SCase {
        const char* name;
        std::string bytes;
    };
    const SCase cases[] = {
        {"empty", ""},
        {"not Ogg", std::string(5000, 'x')},
        {"only a sound stream", soundgen::VorbisBytes(soundgen::TonePcm(tone), 44100, 2)},
        {"cut inside the first page", good.substr(0, 30)},
        {"cut inside the headers", good.substr(0, 200)},
        {"frame beyond the surface limit", hugeFrame},
        {"frame rate 0", zeroRate},
        {"identification header of another codec", notTheora},
    };
    for (const SCase& c : cases) {
        m_dir.Write("bad.ogv", c.bytes);
        auto surface = std::make_shared<CSurface>();
        CTheora theora;
        // Each refusal must return true, leave the movie stopped and leave the surface at width 0.
        EXPECT_TRUE(theora.Open(surface, OpenMovieFile(m_dir, "bad.ogv"), false)) << c.name;
        EXPECT_FALSE(theora.IsPlaying()) << c.name;
        EXPECT_EQ(surface->GetWidth(), 0) << c.name;
    }
}

TEST_F(CTheoraTest, AFileWithoutFramesEndsInsteadOfHanging) {
    const SMovie movie = TestMovie(3, 32, 32);
    const std::string good = moviegen::TheoraBytes(movie);
    // Keep the header pages only: the first three pages hold the headers.
    std::string headers;
    size_t at = 0;
    // An Ogg page has a 27-byte fixed header whose byte 26 counts the lacing values after it, and
    // the body is their sum. Lacing values 255, 255 and 30 make a page of 27 + 3 + 540 = 570
    // bytes.
    for (int page = 0; page < 3 && at + 27 <= good.size(); ++page) {
        const int segments = uint8_t(good[at + 26]);
        size_t body = 0;
        for (int i = 0; i < segments; ++i) body += uint8_t(good[at + 27 + size_t(i)]);
        const size_t size = 27 + size_t(segments) + body;
        headers += good.substr(at, size);
        at += size;
    }
    // Both the plain and the looping player must end, so looping over a file with no frames cannot
    // restart forever.
    for (bool loop : {false, true}) {
        auto theora = Open("empty.ogv", headers, loop);
        ASSERT_TRUE(theora) << loop;
        CAnimationClockScope clock(0);
        theora->Advance();  // returns: the thread ends and wakes it
        EXPECT_FALSE(theora->IsPlaying()) << loop;
    }
}

}  // namespace
}  // namespace korvane

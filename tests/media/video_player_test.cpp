// CVideo: the letter-box and volume rules, a generated Theora + Vorbis file
// played through FFmpeg on the engine clock with its sound in the mixer,
// stopping, and files it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

#include "gfx/software_renderer.h"
#include "media/audio_mixer.h"
#include "media/video/video_player.h"
#include "platform/headless/headless_audio_device.h"
#include "platform/headless/headless_presenter.h"
#include "sound_gen.h"
#include "video_test_support.h"

namespace korvane {
namespace {

using moviegen::SColor;
using moviegen::SMovie;

// The generator writes full-range YCbCr; a Theora stream of unspecified
// colour space is shown as video range (BT.601, luma 16..235) by the
// player's library, so the colours shown are these.
SColor AsVideoRange(SColor c) {
    // The first three lines convert full-range RGB to BT.601 YCbCr with Cb and Cr centred on zero.
    // The rest round each component as the stream stores it and decode it as video range. White
    // (255, 255, 255) gives Y 255, so luma is 1.164 × 239 ≈ 278, clamped to 255; black gives 1.164
    // × −16 ≈ −18.6, clamped to 0.
    const double y = 0.299 * c.r + 0.587 * c.g + 0.114 * c.b;
    const double cb = -0.168736 * c.r - 0.331264 * c.g + 0.5 * c.b;
    const double cr = 0.5 * c.r - 0.418688 * c.g - 0.081312 * c.b;
    // std::lround returns long, so the bounds are long literals and std::clamp deduces one type.
    auto clamp = [](double v) { return uint8_t(std::clamp(std::lround(v), 0L, 255L)); };
    const double luma = 1.164 * (std::round(y) - 16.0);
    return {clamp(luma + 1.596 * std::round(cr)), clamp(luma - 0.392 * std::round(cb) - 0.813 * std::round(cr)),
            clamp(luma + 2.017 * std::round(cb))};
}

// LetterBox fits a w × h picture into W × H and keeps its proportion. In the first case 640 ÷ 360
// is wider than 800 ÷ 600, so the width is 800, the height is 800 × 360 ÷ 640 = 450 and the top is
// (600 − 450) ÷ 2 = 75.
TEST(CVideo, LetterBoxesAsComputed) {
    struct SCase {
        int w, h, W, H;
        int left, top, width, height;
    };
    const SCase cases[] = {
        {640, 360, 800, 600, 0, 75, 800, 450},     // wider: full width, centred vertically
        {640, 480, 1280, 720, 160, 0, 960, 720},   // narrower: full height, centred horizontally
        {800, 600, 800, 600, 0, 0, 800, 600},      // same proportion
        {100, 30, 160, 120, 0, 36, 160, 48},       // trunc(160 ÷ 3.333…) = 48
        {30, 100, 160, 120, 62, 0, 36, 120},       // trunc(120 × 0.3) = 36, (160 − 36) ÷ 2
    };
    for (const SCase& c : cases) {
        const TRect<int> r = CVideo::LetterBox(c.w, c.h, c.W, c.H);
        EXPECT_EQ(r.left, c.left) << c.w << "x" << c.h << " in " << c.W << "x" << c.H;
        EXPECT_EQ(r.top, c.top) << c.w << "x" << c.h;
        EXPECT_EQ(r.width, c.width) << c.w << "x" << c.h;
        EXPECT_EQ(r.height, c.height) << c.w << "x" << c.h;
    }
}

// The table follows 2000 × log10(volume ÷ 1000) rounded to the nearest unit: 500 gives −602.06 →
// −602 and 999 gives −0.87 → −1. Volumes above 1000 stay at 0, and 0 or below give the floor of
// −10000.
TEST(CVideo, VolumeInHundredthsOfADecibel) {
    const std::pair<int, int> cases[] = {{1000, 0}, {5000, 0}, {500, -602}, {250, -1204}, {1, -6000},
                                         {0, -10000}, {-3, -10000}, {999, -1}};
    for (const auto& [volume, centibels] : cases) EXPECT_EQ(CVideo::VolumeCentibels(volume), centibels) << volume;
}

class CVideoPlay : public testing::Test {
protected:
    // Capture makes the headless device keep every mixed sample, so the tests can read the sound
    // back through Captured().
    CVideoPlay() : m_mixer(std::make_shared<CAudioMixer>(&m_device)) { m_device.SetCapture(true); }

    // Returns true on failure, like CFile::Open and CVideo::Play, so a file that cannot be opened
    // counts as a refused movie.
    bool Play(const std::string& bytes, int volume = 1000) {
        m_dir.Write("movie.ogv", bytes);
        auto file = std::make_unique<CFile>();
        if (file->Open(m_dir.Engine("movie.ogv"))) return true;
        return m_video.Play(std::move(file), volume, kWidth, kHeight);
    }
    // Engine frames run at 60 a second through FrameTime. The video is updated for that time
    // before the device advances one frame, so each captured audio frame follows the video's state
    // at that moment.
    void Frame(int frame) {
        m_video.Update(FrameTime(frame));
        m_device.AdvanceFrame();
    }

    static constexpr int kWidth = 128;
    static constexpr int kHeight = 128;
    CTempDir m_dir;
    CHeadlessAudioDevice m_device;
    // Declared after m_device and before m_video, so the mixer is built on a live device and
    // exists before CVideo takes its shared pointer.
    std::shared_ptr<CAudioMixer> m_mixer;
    CVideo m_video{m_mixer};
};

TEST_F(CVideoPlay, ShowsFramesOnTheClockWithSoundAndEnds) {
    const SMovie movie = TestMovie(6, 64, 32, 10);  // 100 ms a frame; 2:1 → 128 × 64 at top 32
    soundgen::STone tone;
    tone.frequency = 0;
    tone.amplitude = 8000;
    // 44100 × 6 ÷ 10 = 26460 frames, 0.6 s of sound, the same length as the six pictures.
    tone.frames = 44100 * 6 / 10;
    ASSERT_FALSE(Play(moviegen::TheoraBytes(movie, {.keyframeInterval = 1, .sound = soundgen::TonePcm(tone)})));
    ASSERT_TRUE(m_video.IsPlaying());
    CSoftwareRenderer renderer;
    ASSERT_FALSE(renderer.Initialise(std::make_shared<CHeadlessPresenter>(), kWidth, kHeight));
    int frame = 0;
    // 120 engine frames are two seconds, well past the 600 ms the movie lasts; the loop leaves as
    // soon as playback ends.
    for (; frame < 120; ++frame) {
        Frame(frame);
        if (!m_video.IsPlaying()) break;
        m_video.Render(renderer);
        CSurface shown;
        renderer.Capture(shown);
        // The picture due: the last whose time (k × 100 ms) has come.
        const int due = std::min(5, int(FrameTime(frame) / 100));
        // Scaled ×2 into the middle band; the bars stay black.
        EXPECT_TRUE(PixelNear(shown, 32, 64, AsVideoRange(moviegen::ColorAt(movie, due, 16)), kTheoraTolerance)) << "engine frame " << frame << ", picture " << due;
        EXPECT_TRUE(PixelNear(shown, 96, 64, AsVideoRange(moviegen::ColorAt(movie, due, 48)), kTheoraTolerance)) << frame;
        EXPECT_TRUE(PixelNear(shown, 64, 10, {0, 0, 0}, 0)) << frame;
        EXPECT_TRUE(PixelNear(shown, 64, 120, {0, 0, 0}, 0)) << frame;
    }
    // Six pictures of 100 ms: the movie ends after 600 ms and its sound.
    EXPECT_FALSE(m_video.IsPlaying());
    // Playback may end no earlier than the last picture's 600 ms, and at most 400 ms later.
    EXPECT_GE(FrameTime(frame), 600u);
    EXPECT_LT(FrameTime(frame), 1000u);
    int64_t sounding = 0;
    // Stepping by two counts only the first channel of the interleaved stereo capture; more than
    // 22050 non-zero samples means over half a second was heard.
    for (size_t i = 0; i < m_device.Captured().size(); i += 2) sounding += m_device.Captured()[i] != 0;
    EXPECT_GT(sounding, 44100 / 2);
    // The movie's voice must be released from the mixer once it ends.
    EXPECT_EQ(m_mixer->VoiceCount(), 0u);
}

TEST_F(CVideoPlay, TheVolumeScalesTheSound) {
    const SMovie movie = TestMovie(3, 32, 32, 10);
    soundgen::STone tone;
    tone.frequency = 0;
    tone.amplitude = 8000;
    tone.frames = 44100 * 3 / 10;
    const std::string bytes = moviegen::TheoraBytes(movie, {.keyframeInterval = 1, .sound = soundgen::TonePcm(tone)});
    // Volume 0 maps to −10000 centibels, so every captured sample must be silent.
    ASSERT_FALSE(Play(bytes, 0));
    // 60 engine frames are one second, beyond the 300 ms movie; the loop stops early when playback
    // ends.
    for (int frame = 0; frame < 60 && m_video.IsPlaying(); ++frame) Frame(frame);
    for (int16_t sample : m_device.Captured()) ASSERT_EQ(sample, 0);
}

TEST_F(CVideoPlay, StopEndsPlaybackAndItsSound) {
    // 30 pictures at 10 a second and a three-second tone, so the movie is still playing when Stop
    // is called.
    const SMovie movie = TestMovie(30, 32, 32, 10);
    soundgen::STone tone;
    tone.frames = 44100 * 3;
    ASSERT_FALSE(Play(moviegen::TheoraBytes(movie, {.sound = soundgen::TonePcm(tone)})));
    Frame(0);
    Frame(1);
    // After two engine frames the movie's sound holds exactly one mixer voice.
    EXPECT_EQ(m_mixer->VoiceCount(), 1u);
    m_video.Stop();
    EXPECT_FALSE(m_video.IsPlaying());
    EXPECT_EQ(m_mixer->VoiceCount(), 0u);
    m_video.Update(FrameTime(2));  // nothing plays: nothing happens
}

TEST_F(CVideoPlay, RefusesWhatIsNotAMovie) {
    soundgen::STone tone;
    tone.frames = 4410;
    // The cases are an empty file, bytes that are not Ogg, Ogg holding only a Vorbis stream, a
    // file from the Mja generator, and a Theora file cut at 300 bytes.
    const std::string cases[] = {"", std::string(10000, 'x'), soundgen::VorbisBytes(soundgen::TonePcm(tone), 44100, 2),
                                 moviegen::MjaBytes(TestMovie(2), false),
                                 moviegen::TheoraBytes(TestMovie(3)).substr(0, 300)};
    // The same CVideo is reused for every case, so each refusal must also leave it stopped with no
    // voice for the next one.
    for (const std::string& bytes : cases) {
        EXPECT_TRUE(Play(bytes)) << bytes.size();
        EXPECT_FALSE(m_video.IsPlaying());
        EXPECT_EQ(m_mixer->VoiceCount(), 0u);
    }
}

}  // namespace
}  // namespace korvane

// End-to-end sound through a real audio driver: korvane runs a game in a
// window with the library's file-writing driver, and the test reads what
// the driver was given. Skipped where that driver (or a window) is missing.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <numbers>
#include <optional>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "program_runner.h"
#include "sound_gen.h"

namespace korvane {
namespace {

constexpr int kRate = 44100;

// Sets environment variables for one scope, then puts the old values back.
class CEnvironmentGuard {
public:
    void Set(const char* name, const std::string& value) {
        const char* old = std::getenv(name);
        m_saved.push_back({name, old ? std::optional<std::string>(old) : std::nullopt});
        setenv(name, value.c_str(), 1);
    }
    ~CEnvironmentGuard() {
        for (auto it = m_saved.rbegin(); it != m_saved.rend(); ++it) {
            if (it->second) setenv(it->first.c_str(), it->second->c_str(), 1);
            else unsetenv(it->first.c_str());
        }
    }

private:
    std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

// Whether `value` follows the sine of angular step `omega` from the two
// samples before it: x[n] = 2·cos(ω)·x[n-1] - x[n-2] for any amplitude and
// phase. A gap (the device given silence, or a block played twice or not
// at all) breaks it by about the amplitude times the step.
double SineResidual(double omega, double value, double previous, double beforePrevious) {
    return value - (2.0 * std::cos(omega) * previous - beforePrevious);
}

// What the file driver was given in one run, and how it went.
struct SDriverRun {
    std::string skip;  // why the run says nothing here (no driver, no window)
    int exitStatus = -1;
    std::string err;
    std::vector<double> left, right;
    int64_t first = -1, last = -1;  // the first and one past the last sounding frame
    double worstResidual = 0.0;     // the largest break of the sine between them
    int64_t worstAt = -1;
    double peak = 0.0;
};

// Runs a game that loops a 440 Hz sine (a one-second file at 22050 Hz: a
// whole number of periods, so the music is one unbroken sine, resampled on
// the way) in a window for `frames` frames, each made `delayMs` longer.
SDriverRun RunOnFileDriver(int frames, int delayMs) {
    CTempFolder game;
    soundgen::STone tone;
    tone.rate = 22050;
    tone.frames = 22050;
    tone.frequency = 440.0;
    tone.amplitude = 12000;
    game.Write("tone.wav", soundgen::WaveBytes(soundgen::TonePcm(tone), tone.rate, 2));
    game.Write("system.ini", "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nNO_SAVE=1\n");
    game.Write("main.iet", "[splay file=tone]\n[stop]\n");
    const std::string raw = game.Path() + "/device.raw";

    SDriverRun result;
    SProgramResult run;
    {
        CEnvironmentGuard environment;
        environment.Set("SDL_AUDIODRIVER", "disk");
        environment.Set("SDL_DISKAUDIOFILE", raw);
        environment.Set("SDL_VIDEODRIVER", "offscreen");
        run = RunProgram(KORVANE_BINARY, {game.Path(), "--fsr", "--frames", std::to_string(frames), "--frame-delay",
                                          std::to_string(delayMs), "--debug-mode", "1", "--debug-level", "2"});
    }
    result.exitStatus = run.exitStatus;
    result.err = run.err;
    if (run.err.find("sound: no audio device") != std::string::npos) {
        result.skip = "the file-writing audio driver is not available: " + run.err;
    } else if (run.exitStatus != 0 && run.err.find("window") != std::string::npos) {
        result.skip = "no off-screen window: " + run.err;
    }
    // The driver writes the device's own format: 16-bit stereo at 44100 Hz,
    // little-endian on this host, no header.
    std::ifstream file(raw, std::ios::binary);
    std::ostringstream buffer;
    buffer << file.rdbuf();
    const std::string bytes = buffer.str();
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        result.left.push_back(double(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8)));
        result.right.push_back(double(int16_t(uint8_t(bytes[i + 2]) | uint8_t(bytes[i + 3]) << 8)));
    }
    for (size_t n = 0; n < result.left.size(); ++n) {
        if (result.left[n] == 0 && result.right[n] == 0) continue;
        if (result.first < 0) result.first = int64_t(n);
        result.last = int64_t(n) + 1;
    }
    const double omega = 2.0 * std::numbers::pi * 440.0 / kRate;
    // Past the resampler's start-up, and short of the last frames, which the
    // end of the run may cut at any point.
    for (int64_t n = result.first + 64; result.first >= 0 && n < result.last - 2; ++n) {
        for (const std::vector<double>* channel : {&result.left, &result.right}) {
            const auto& x = *channel;
            const double residual = std::abs(SineResidual(omega, x[size_t(n)], x[size_t(n - 1)], x[size_t(n - 2)]));
            if (residual > result.worstResidual) {
                result.worstResidual = residual;
                result.worstAt = n;
            }
            result.peak = std::max(result.peak, std::abs(x[size_t(n)]));
        }
    }
    return result;
}

// Rounding to 16 bits leaves a few steps of residual; the sine moves by up
// to 12000·ω ≈ 750 a frame, so a gap or a skipped block is far above this.
constexpr double kMaxResidual = 40.0;

TEST(KorvaneSoundDevice, TheFileDriverGetsTheMusicWithoutUnderruns) {
    // 240 frames at 60 a second: about four seconds of real time.
    const SDriverRun run = RunOnFileDriver(240, 0);
    if (!run.skip.empty()) GTEST_SKIP() << run.skip;
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err.find("sound: underrun"), std::string::npos) << run.err;
    ASSERT_GE(run.first, 0) << "the driver got only silence (" << run.left.size() << " frames)";
    EXPECT_GE(run.last - run.first, 2 * kRate) << "less than two seconds of the music reached the driver";
    // From the first sounding frame to the last, one unbroken 440 Hz sine
    // of the file's amplitude in both channels: no underrun, no skip.
    EXPECT_LT(run.worstResidual, kMaxResidual) << "the sine breaks at frame " << run.worstAt << " of " << run.left.size();
    EXPECT_NEAR(run.peak, 12000.0, 120.0);
}

TEST(KorvaneSoundDevice, FramesLaterThanTheRingLastAreReportedAndHeardAsGaps) {
    // Every frame 600 ms late: the device plays each voice's ring (about
    // 370 ms) dry between two refills. Both ways of seeing an underrun must.
    const SDriverRun run = RunOnFileDriver(8, 600);
    if (!run.skip.empty()) GTEST_SKIP() << run.skip;
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_NE(run.err.find("sound: underrun"), std::string::npos) << run.err;
    ASSERT_GE(run.first, 0) << "the driver got only silence";
    EXPECT_GT(run.worstResidual, 10 * kMaxResidual) << "no gap found in " << run.left.size() << " frames";
}

}  // namespace
}  // namespace korvane

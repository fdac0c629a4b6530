// End-to-end sound through a real audio driver: korvane runs a game in a
// window with the library's file-writing driver, and the test reads what
// the driver was given. Skipped where that driver (or a window) is missing.
#include <gtest/gtest.h>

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

TEST(KorvaneSoundDevice, TheFileDriverGetsTheMusicWithoutUnderruns) {
    CTempFolder game;
    // A 440 Hz sine at 22050 Hz, one second: a whole number of periods, so
    // the looping music is one unbroken sine, resampled on the way.
    soundgen::STone tone;
    tone.rate = 22050;
    tone.frames = 22050;
    tone.frequency = 440.0;
    tone.amplitude = 12000;
    game.Write("tone.wav", soundgen::WaveBytes(soundgen::TonePcm(tone), tone.rate, 2));
    game.Write("system.ini", "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nNO_SAVE=1\n");
    game.Write("main.iet", "[splay file=tone]\n[stop]\n");
    const std::string raw = game.Path() + "/device.raw";

    SProgramResult run;
    {
        CEnvironmentGuard environment;
        environment.Set("SDL_AUDIODRIVER", "disk");
        environment.Set("SDL_DISKAUDIOFILE", raw);
        environment.Set("SDL_VIDEODRIVER", "offscreen");
        // 240 frames at 60 a second: about four seconds of real time.
        run = RunProgram(KORVANE_BINARY,
                         {game.Path(), "--fsr", "--frames", "240", "--debug-mode", "1", "--debug-level", "2"});
    }
    if (run.err.find("sound: no audio device") != std::string::npos) {
        GTEST_SKIP() << "the file-writing audio driver is not available: " << run.err;
    }
    if (run.exitStatus != 0 && run.err.find("window") != std::string::npos) {
        GTEST_SKIP() << "no off-screen window: " << run.err;
    }
    ASSERT_EQ(run.exitStatus, 0) << run.err;
    EXPECT_EQ(run.err.find("sound: underrun"), std::string::npos) << run.err;

    // The driver writes the device's own format: 16-bit stereo at 44100 Hz,
    // little-endian on this host, no header.
    std::ifstream file(raw, std::ios::binary);
    ASSERT_TRUE(file) << "the driver wrote no file";
    std::ostringstream buffer;
    buffer << file.rdbuf();
    const std::string bytes = buffer.str();
    std::vector<double> left, right;
    for (size_t i = 0; i + 3 < bytes.size(); i += 4) {
        left.push_back(double(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8)));
        right.push_back(double(int16_t(uint8_t(bytes[i + 2]) | uint8_t(bytes[i + 3]) << 8)));
    }
    int64_t first = -1, last = -1;
    for (size_t n = 0; n < left.size(); ++n) {
        if (left[n] == 0 && right[n] == 0) continue;
        if (first < 0) first = int64_t(n);
        last = int64_t(n) + 1;
    }
    ASSERT_GE(first, 0) << "the driver got only silence (" << left.size() << " frames)";
    EXPECT_GE(last - first, 2 * kRate) << "less than two seconds of the music reached the driver";

    // From the first sounding frame to the last, one unbroken 440 Hz sine of
    // the file's amplitude in both channels: no underrun, no skip.
    const double omega = 2.0 * std::numbers::pi * 440.0 / kRate;
    double worst = 0.0;
    int64_t worstAt = -1;
    double peak = 0.0;
    // Past the resampler's start-up, and short of the last frames, which the
    // end of the run may cut at any point.
    for (int64_t n = first + 64; n < last - 2; ++n) {
        for (const std::vector<double>* channel : {&left, &right}) {
            const auto& x = *channel;
            const double residual = std::abs(SineResidual(omega, x[size_t(n)], x[size_t(n - 1)], x[size_t(n - 2)]));
            if (residual > worst) {
                worst = residual;
                worstAt = n;
            }
            peak = std::max(peak, std::abs(x[size_t(n)]));
        }
    }
    // Rounding to 16 bits leaves at most a few steps; the sine moves by up
    // to 12000·ω ≈ 750 a frame, so any gap is far above this.
    EXPECT_LT(worst, 40.0) << "the sine breaks at frame " << worstAt << " of " << left.size();
    EXPECT_NEAR(peak, 12000.0, 120.0);
}

}  // namespace
}  // namespace korvane

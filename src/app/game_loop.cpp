// The frame loop that drives the engine until the game ends.
#include "app/game_loop.h"

#include <cstdio>

#include "engine/korvane.h"
#include "platform/clock.h"

namespace korvane {

namespace {
constexpr uint32_t kFramesPerSecond = 60;
}  // namespace

int RunGameLoop(CKorvane& engine, IClock& clock, const SGameLoopOptions& options) {
    // Frame due times in 1/60 ms units, so 1000/60 ms frames keep no error.
    uint64_t dueSixtieths = uint64_t(clock.NowMs()) * kFramesPerSecond;
    for (int64_t frame = 1;; ++frame) {
        engine.Update(clock.NowMs());
        if (engine.GetState() == EState::Exit) return 0;
        if (options.maxFrames > 0 && frame >= options.maxFrames) {
            std::fprintf(stderr, "korvane: stopped after %d frames (interpreter state %d)\n", options.maxFrames,
                         int(engine.GetState()));
            return 0;
        }
        clock.AdvanceFrame();
        dueSixtieths += 1000;
        uint32_t due = uint32_t(dueSixtieths / kFramesPerSecond);
        uint32_t now = clock.NowMs();
        if (int32_t(due - now) > 0) clock.SleepMs(due - now);
    }
}

}  // namespace korvane

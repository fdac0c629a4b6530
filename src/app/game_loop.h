// The frame loop that drives the engine until the game ends.
#pragma once

#include <cstdint>

namespace korvane {

class CKorvane;
class IClock;

struct SGameLoopOptions {
    int32_t maxFrames = 0;  // 0: until the game ends
};

// Runs frames at 60 per second on `clock` until the engine enters the exit
// state or the frame limit is reached; returns the process exit status.
int RunGameLoop(CKorvane& engine, IClock& clock, const SGameLoopOptions& options);

}  // namespace korvane

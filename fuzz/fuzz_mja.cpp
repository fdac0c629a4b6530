// Fuzz target: the MJA movie reader: the index walk, frame decoding and the
// frame clock over a file held in memory.
#include <cstddef>
#include <cstdint>

#include "display/animation_clock.h"
#include "gfx/surface.h"
#include "media/video/mja.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane;
    auto surface = std::make_shared<CSurface>();
    CMja mja;
    if (mja.Open(surface, std::make_shared<CFuzzMemoryFile>(data, size), size % 2 == 1)) return 0;
    // Every frame in turn: 40 ms steps pass frames of any rate up to 25 a second.
    for (uint32_t step = 0; step < 64 && mja.IsPlaying(); ++step) {
        CAnimationClockScope clock(step * 40);
        mja.Advance();
    }
    return 0;
}

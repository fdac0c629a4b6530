// Fuzz target: the Ogg Theora layer movie: header reading, the decode thread
// and the picture conversion over a file held in memory.
#include <cstddef>
#include <cstdint>

#include "display/animation_clock.h"
#include "gfx/surface.h"
#include "media/video/theora.h"
#include "memory_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane;
    auto surface = std::make_shared<CSurface>();
    CTheora theora;
    if (theora.Open(surface, std::make_shared<CFuzzMemoryFile>(data, size), size % 2 == 1)) return 0;
    // Half the inputs skip ahead as soon as they are late.
    if (size % 4 >= 2) theora.SetDelayMargin(0);
    for (uint32_t step = 0; step < 48 && theora.IsPlaying(); ++step) {
        CAnimationClockScope clock(step * 50);
        theora.Advance();
    }
    theora.Stop();
    return 0;
}

// A tween queue: owned tweens that run one after another as one tween.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>

#include "display/tween.h"

namespace korvane {

// What a tween set ("tweenset" ... "/tweenset") registers. The front tween
// runs; when it finishes, the next one is advanced in the same frame, so
// its start is that frame's time plus its own delay. Main thread.
class CTweenQueue final : public ITween {
public:
    // Appends a tween (null is ignored).
    void Add(std::unique_ptr<ITween> tween);
    bool IsEmpty() const { return m_tweens.empty(); }
    size_t Size() const { return m_tweens.size(); }

    // Finished once every queued tween has finished (an empty queue at once).
    bool Advance(uint32_t now) override;
    // Stops every queued tween in order and drops it.
    void Stop() override;
    // Finishes every queued tween in order (each sets its end value and runs
    // its completion) and drops it.
    void Finish() override;

private:
    std::deque<std::unique_ptr<ITween>> m_tweens;
};

}  // namespace korvane

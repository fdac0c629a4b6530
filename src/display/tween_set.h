// A tween set: layer tweens collected into one queue between two tags.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "display/tween_queue.h"
#include "display/tween_table.h"

namespace korvane {

// The state behind "tweenset" ... "/tweenset": while open, layer tween tags
// add their tweens here instead of starting them; closing registers the
// queue as one tween. Main thread.
class CTweenSet {
public:
    // Opens a set; false (and nothing changes) when one is already open.
    bool Open();
    bool IsOpen() const { return m_queue != nullptr; }
    // Queues `tween` for the layer named `target` (the tag's "id" text).
    // Ignored while no set is open.
    void Add(std::unique_ptr<ITween> tween, const std::string& target);

    // The registered queue's id and the distinct targets of its tweens, in
    // first-use order; the caller adds the id to each of those layers.
    struct CClosed {
        int id = 0;
        std::vector<std::string> targets;
    };
    // Registers the queue in `table` and closes the set; nothing when no set
    // is open.
    std::optional<CClosed> Close(CTweenTable& table);

private:
    std::unique_ptr<CTweenQueue> m_queue;
    std::vector<std::string> m_targets;
};

}  // namespace korvane

// Layer event names as scripts write them.
#include "display/layer_event.h"

namespace korvane {

int EventTypeFromName(std::string_view name) {
    static constexpr std::string_view kNames[kEventTypeCount] = {"click",  "rollover", "rollout",
                                                                  "dragin", "drag",     "dragout"};
    for (int i = 0; i < kEventTypeCount; ++i) {
        if (name == kNames[i]) {
            return i;
        }
    }
    return -1;
}

}  // namespace korvane

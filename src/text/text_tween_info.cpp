// Reading the "param" of an appearance or leave tween.
#include "text/text_tween_info.h"

namespace korvane {

void ParseTextTweenParam(std::string_view name, int& property, bool& entire) {
    static constexpr std::string_view kNames[] = {"left", "top", "alpha", "xscale", "yscale", "rotate"};
    constexpr std::string_view kEntire = "entire";
    // substr clamps to the name's length, so short names compare without throwing. "entirealpha"
    // gives property 2 with entire set, while "entire" alone matches no name, so entire is reset
    // to false.
    entire = name.substr(0, kEntire.size()) == kEntire;
    const std::string_view rest = entire ? name.substr(kEntire.size()) : name;
    for (int i = 0; i < kTextTweenNone; ++i) {
        if (rest == kNames[i]) {
            property = i;
            return;
        }
    }
    property = kTextTweenNone;
    entire = false;
}

}  // namespace korvane

// Modal message boxes shown before or outside the game window.
#pragma once

#include <string>

namespace korvane {

enum class EMessageIcon { None, Information, Warning, Error };

class IMessageBox {
public:
    virtual ~IMessageBox() = default;
    // Shows `text` under `caption` (both UTF-8) with one OK button and
    // returns when the player dismissed it. Main thread only. A backend that
    // cannot show a box writes the texts to stderr instead.
    virtual void Show(const std::string& caption, const std::string& text, EMessageIcon icon) = 0;
};

}  // namespace korvane

// Message boxes through SDL2, usable before any game window exists.
//
// Supports: error, warning and information icons; falls back to stderr when
// no display is available.
#pragma once

#include "platform/message_box.h"

namespace korvane {

class CSdlMessageBox final : public IMessageBox {
public:
    void Show(const std::string& caption, const std::string& text, EMessageIcon icon) override;
};

}  // namespace korvane

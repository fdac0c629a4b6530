// Message boxes for headless runs: the caption and text go to stderr.
//
// Supports: every icon (written as a word in front of the caption).
#pragma once

#include "platform/message_box.h"

namespace korvane {

class CHeadlessMessageBox final : public IMessageBox {
public:
    void Show(const std::string& caption, const std::string& text, EMessageIcon icon) override;
};

}  // namespace korvane

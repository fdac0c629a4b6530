// Message boxes for headless runs: the caption and text go to stderr.
#include "platform/headless/headless_message_box.h"

#include <cstdio>

namespace korvane {

void CHeadlessMessageBox::Show(const std::string& caption, const std::string& text, EMessageIcon icon) {
    const char* kind = icon == EMessageIcon::Error     ? "error"
                       : icon == EMessageIcon::Warning ? "warning"
                                                       : "message";
    std::fprintf(stderr, "[%s] %s\n%s\n", kind, caption.c_str(), text.c_str());
    std::fflush(stderr);
}

}  // namespace korvane

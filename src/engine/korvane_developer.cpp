// CKorvane: the developer mode's error overlay, and the command names for tools.
#include "display/stage.h"
#include "engine/error_overlay.h"
#include "engine/korvane.h"
#include "input/korvane_input.h"
#include "platform/input_device.h"
#include "text/freetype_text_renderer.h"

namespace korvane {

void CKorvane::AttachErrorOverlay() {
    if (!m_config.developerMode || !m_stage) return;
    if (!m_errorOverlay) {
        // Without an installed face the panel still shows; why goes to the log.
        auto text = std::make_unique<CFreeTypeTextRenderer>(
            [this](const std::string& reason) { Log(kLevelWarning, "error overlay: " + reason); });
        m_errorOverlay = std::make_shared<CErrorOverlay>(std::move(text));
    }
    m_stage->SetOverlay(m_errorOverlay);
}

bool CKorvane::DismissErrorOverlayOnClick() {
    if (!m_errorOverlay || !m_errorOverlay->IsShown() || !m_input) return false;
    if (!m_input->IsDownEdge(kKeyLeftButton) && !m_input->IsDownEdge(kKeyRightButton)) return false;
    m_errorOverlay->Dismiss();
    // The click closed the overlay; nothing else sees it in this frame.
    constexpr int kOverrideAllFalse = 1;
    m_input->OverrideKey(kKeyLeftButton, kOverrideAllFalse);
    m_input->OverrideKey(kKeyRightButton, kOverrideAllFalse);
    RequestRedraw();
    return true;
}

std::vector<std::string> CKorvane::CommandNames() const {
    std::vector<std::string> names;
    names.reserve(m_commands.size());
    for (const auto& [name, handler] : m_commands) names.push_back(name);
    return names;
}

}  // namespace korvane

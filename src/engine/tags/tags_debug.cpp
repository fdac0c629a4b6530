// Debugging tags: debug, debugprint, debugreload. None of them waits.
#include "engine/korvane.h"
#include "engine/message_catalogue.h"
#include "engine/tags/tag_attributes.h"

namespace korvane {

// debug: sets the debug mode and the log level (each when given); starts
// the debugging server and the debugger channel (tags_net.cpp).
void CKorvane::TagDebug(CScriptBlock& command, bool) {
    if (HasAttr(command, "mode")) m_debugMode = AttrInt(command, "mode");
    if (HasAttr(command, "level")) m_debugLevel = AttrInt(command, "level");
    StartDebugNetwork(command);
}

// debugprint: writes "file(line): data" to the log at "level" (default 0).
void CKorvane::TagDebugPrint(CScriptBlock& command, bool) {
    Log(AttrInt(command, "level"), m_caret.file + "(" + std::to_string(command.GetLine()) + "): " + AttrText(command, "data"));
}

// debugreload: drops every loaded scenario and reloads the ones in use.
void CKorvane::TagDebugReload(CScriptBlock& command, bool) { ReloadWithMessage(AttrText(command, "dialog") != "0"); }

void CKorvane::ReloadWithMessage(bool dialog) {
    ReloadAll();
    if (m_message && dialog) {
        m_message(BuiltinEngineText("デバッグ"),
                  BuiltinEngineText("読み込み済みのスクリプトを全て破棄し、\n現在のスクリプトを再読み込みしました。\n"
                           "スクリプトを編集した場合は、\n実行位置がずれることによって、\n異常な動作になることがあります。"));
    }
}

}  // namespace korvane

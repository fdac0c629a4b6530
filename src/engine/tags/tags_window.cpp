// Window and system tags: caption, dialog (waits in state 9 until
// answered), openbrowser, file, and statusbar, vibrate, purchase and
// trophy, which are accepted and change nothing.
#include <filesystem>
#include <optional>
#include <system_error>
#include <vector>

#include "engine/engine_shell.h"
#include "engine/expr/korvane_variables.h"
#include "engine/korvane.h"
#include "engine/tags/address_check.h"
#include "engine/tags/tag_attributes.h"
#include "fs/charset.h"
#include "fs/confined_path.h"
#include "fs/encoding.h"
#include "fs/file_write.h"
#include "fs/korvane_pack_file.h"
#include "fs/os_path.h"
#include "fs/pack_file.h"
#include "input/korvane_input.h"
#include "input/multi_touch.h"
#include "platform/replace_file.h"

namespace korvane {

namespace {

std::string SourceMissing() { return FromUtf8("ファイルが見つかりません。"); }
std::string TargetNotCreated() { return FromUtf8("書き込み先ファイルが作成できません。"); }
std::string OutsideFolders() { return FromUtf8("指定されたパスはセーブフォルダとゲームフォルダの外を指しています。"); }
std::string AddressRefused() { return FromUtf8("開くことのできないアドレスです。"); }

// The file is copied in blocks of this size.
constexpr size_t kCopyBlockBytes = 1u << 20;

// A real file a script names for writing or deleting: a relative name lies
// in the save folder; an absolute one must lie inside the save folder or
// the game folder; `..` never climbs out of either.
EPathRefusal ResolveScriptTarget(std::string_view name, const SEngineConfig& config, std::string* resolved) {
    const ECharset charset = GetEngineCharset();
    EPathRefusal refusal = ResolveWritePath(name, config.saveDataPath, charset, resolved);
    if (refusal == EPathRefusal::Outside && !config.gameDataPath.empty()) {
        refusal = ResolveWritePath(name, config.gameDataPath, charset, resolved);
    }
    return refusal;
}

// Characters of `text` (engine character set) up to `limit`.
std::string FirstCharacters(const std::string& text, int32_t limit) {
    const ECharset charset = GetEngineCharset();
    size_t pos = 0;
    for (int32_t count = 0; count < limit && pos < text.size(); ++count) pos += CharLength(text, pos, charset);
    return text.substr(0, std::min(pos, text.size()));
}

}  // namespace

// caption: the window's title.
void CKorvane::TagCaption(CScriptBlock& command, bool) {
    if (m_shell) m_shell->SetTitle(ToUtf8(AttrText(command, "data")));
}

// dialog: asks a question (OK, or OK and Cancel) or for a line of text in
// the dialog window and waits in state 9 until the player answers.
void CKorvane::TagDialog(CScriptBlock& command, bool) {
    if (m_debugSkipTarget >= 0) return;
    const bool twoButtons = HasAttr(command, "varname");
    const bool editable = HasAttr(command, "textfield");
    m_dialogAnswerVar = twoButtons ? AttrText(command, "varname") : std::string();
    m_dialogTextVar = editable ? AttrText(command, "textfield") : std::string();
    m_dialogTextLimit = editable && HasAttr(command, "textfieldsize") ? AttrInt(command, "textfieldsize") : 0;
    if (m_input) m_input->Reset();
    if (m_caret.state != EState::Loading) {
        m_caret.previousState = m_caret.state;
        m_caret.state = EState::Dialog;
        if (m_touch) m_touch->SetUseTouchHold(false);
    }
    SDialogRequest request;
    request.title = ToUtf8(AttrText(command, "title"));
    request.message = ToUtf8(AttrText(command, "message"));
    request.twoButtons = twoButtons;
    request.editable = editable;
    // A dialog that cannot open leaves the state at 9 until a window
    // button offered to the scripts dismisses it.
    if (m_shell) m_shell->ShowDialog(request, [this](int result, const std::string& text) { OnDialogClosed(result, text); });
}

void CKorvane::OnDialogClosed(int result, const std::string& utf8Text) {
    if (!m_dialogAnswerVar.empty()) m_variables->SetInt(m_dialogAnswerVar, result);
    if (!m_dialogTextVar.empty()) {
        std::string text = FromUtf8(utf8Text);
        if (m_dialogTextLimit > 0) text = FirstCharacters(text, m_dialogTextLimit);
        m_variables->SetString(m_dialogTextVar, text);
    }
    if (m_caret.state == EState::Dialog) PopState();
}

void CKorvane::DismissDialog() {
    OnDialogClosed(0, std::string());
    if (m_shell) m_shell->CloseDialog();
}

// openbrowser: opens "url" with the desktop's handler; only http, https
// and mailto addresses are handed on.
void CKorvane::TagOpenBrowser(CScriptBlock& command, bool) {
    const std::string& url = AttrText(command, "url");
    if (!IsOpenableAddress(url)) {
        ReportError(kLevelError, command, AddressRefused());
        return;
    }
    if (m_shell) m_shell->OpenAddress(ToUtf8(url));
}

// file: "copy" copies "src" of the game's files to the real file "dst",
// "delete" deletes the real file "target", "clear_cache" forgets the pack
// indexes read so far. Real files stay inside the save and game folders.
void CKorvane::TagFile(CScriptBlock& command, bool) {
    const std::string& operation = AttrText(command, "command");
    if (operation == "clear_cache") {
        ClearFileCaches();
        return;
    }
    if (operation != "copy" && operation != "delete") return;
    std::string target;
    const bool copy = operation == "copy";
    if (ResolveScriptTarget(AttrText(command, copy ? "dst" : "target"), m_config, &target) != EPathRefusal::None) {
        ReportError(kLevelError, command, OutsideFolders());
        return;
    }
    if (!copy) {
        Delete(target, GetEngineCharset());  // a file that is not there is no error
        return;
    }
    CKorvanePackFile source;
    if (source.Open(AttrText(command, "src"))) {
        ReportError(kLevelError, command, SourceMissing());
        return;
    }
    std::optional<std::filesystem::path> path = ToOsPath(target, GetEngineCharset());
    if (!path) {
        ReportError(kLevelError, command, TargetNotCreated());
        return;
    }
    std::error_code ignored;
    std::filesystem::create_directories(path->parent_path(), ignored);
    // Written beside the target and renamed over it: a failed copy leaves
    // what was there before.
    std::string reason;
    const bool failed = ReplaceFileContents(*path, [&source](const std::filesystem::path& file) {
        CFileHandle out(std::fopen(file.c_str(), "wb"));
        if (!out) return true;
        std::vector<char> block(kCopyBlockBytes);
        for (size_t count; (count = source.Read(block.data(), block.size())) > 0;) {
            if (std::fwrite(block.data(), 1, count, out.get()) != count) return true;
        }
        return std::fflush(out.get()) != 0;
    }, reason);
    if (failed) ReportError(kLevelError, command, TargetNotCreated());
}

// statusbar, vibrate, purchase, trophy: nothing on this platform.
void CKorvane::TagIgnored(CScriptBlock&, bool) {}

}  // namespace korvane

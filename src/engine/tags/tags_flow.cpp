// Control-flow tags: \vgoto, if/elseif/loop, jump, call, return, exit, stop,
// tag, macroadd, macrodel, reset. None of them waits but stop.
#include <algorithm>

#include "engine/korvane.h"
#include "engine/tags/tag_attributes.h"
#include "engine/expr/korvane_variables.h"
#include "fs/charset.h"
#include "fs/encoding.h"

namespace korvane {

namespace {

// Counts one nesting level for as long as it lives.
class CNestingLevel {
public:
    explicit CNestingLevel(int& depth) : m_depth(depth) { ++m_depth; }
    ~CNestingLevel() { --m_depth; }
    CNestingLevel(const CNestingLevel&) = delete;
    CNestingLevel& operator=(const CNestingLevel&) = delete;

private:
    int& m_depth;
};

std::string NotFoundMessage() { return FromUtf8("指定された場所は見つかりません。"); }

// Splits at `,`; `\` takes the next character literally (multi-byte aware).
std::vector<std::string> SplitEscaped(const std::string& text, ECharset charset) {
    std::vector<std::string> items(1);
    for (size_t pos = 0; pos < text.size();) {
        size_t length = CharLength(text, pos, charset);
        if (length == 1 && text[pos] == '\\') {
            ++pos;
            if (pos < text.size()) {
                length = CharLength(text, pos, charset);
                items.back().append(text, pos, length);
                pos += length;
            }
            continue;
        }
        if (length == 1 && text[pos] == ',') {
            items.emplace_back();
        } else {
            items.back().append(text, pos, length);
        }
        pos += length;
    }
    return items;
}

}  // namespace

// \vgoto: moves to the index the parser compiled in.
void CKorvane::TagGoto(CScriptBlock& command, bool) {
    m_caret.index = AttrInt(command, kIndexAttribute);
}

// if, elseif, loop: a false condition jumps past the block.
void CKorvane::TagIf(CScriptBlock& command, bool) {
    if (AttrInt(command, "estimate") == 0) m_caret.index = AttrInt(command, kIndexAttribute);
}

// jump: continues at a label (of the current file when "file" is empty).
void CKorvane::TagJump(CScriptBlock& command, bool) {
    if (Jump(AttrText(command, "file"), AttrText(command, "label"))) ReportError(kLevelError, command, NotFoundMessage());
}

// call: as jump, after pushing the return position and a local scope.
void CKorvane::TagCall(CScriptBlock& command, bool) {
    if (Call(AttrText(command, "file"), AttrText(command, "label"))) ReportError(kLevelError, command, NotFoundMessage());
}

// return: back to the caller; at the top level the game ends.
void CKorvane::TagReturn(CScriptBlock&, bool) {
    if (Return()) SetState(EState::Exit);
}

// exit: ends the game.
void CKorvane::TagExit(CScriptBlock&, bool) { SetState(EState::Exit); }

// stop: waits until an event handler moves the script on (waits); it may
// end auto mode. The click glyph shows at the end of the text.
void CKorvane::TagStop(CScriptBlock&, bool) {
    SetState(EState::Stopped);
    ShowClickGlyph();
    if (m_reading.autoStopByStop) SetAutoMode(false, false);
}

// tag: runs the tag described by "data" (name, then attribute name/value pairs).
void CKorvane::TagTag(CScriptBlock& command, bool restoring) {
    const std::string& data = AttrText(command, "data");
    std::vector<std::string> items = SplitEscaped(data, GetEngineCharset());
    if (data.empty() || items.size() % 2 == 0) {
        ReportError(kLevelError, command, FromUtf8("パラメータが不正です。"));
        return;
    }
    // The built command runs inside this one: a tag that builds itself
    // again would nest without end.
    if (m_tagNesting >= kMaxTagNesting) throw CScriptLimitError(ELimit::TagNesting);
    CScriptBlock built(items[0], command.GetLine());
    built.SetSpare(command.GetSpare());
    for (size_t i = 1; i + 1 < items.size(); i += 2) built.SetAttribute(items[i], items[i + 1]);
    CNestingLevel level(m_tagNesting);
    Dispatch(std::move(built), restoring);
}

// macroadd: one more file searched for macros (the last added first).
void CKorvane::TagMacroAdd(CScriptBlock& command, bool) {
    const std::string& file = AttrText(command, "file");
    if (std::find(m_macroFiles.begin(), m_macroFiles.end(), file) == m_macroFiles.end()) m_macroFiles.push_back(file);
}

// macrodel: the file is no longer searched for macros.
void CKorvane::TagMacroDel(CScriptBlock& command, bool) {
    const std::string& file = AttrText(command, "file");
    m_macroFiles.erase(std::remove(m_macroFiles.begin(), m_macroFiles.end(), file), m_macroFiles.end());
}

// reset: restarts from the boot scenario, keeping global and system variables.
void CKorvane::TagReset(CScriptBlock&, bool) {
    Save(false, true, "");
    Boot(true);
    m_variables->ClearForLoad();
}

}  // namespace korvane

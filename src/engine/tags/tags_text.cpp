// Text tags: printing into the current message layer, pages, ruby, line-breaking rules, message layers, glyphs and text tweens.
#include <cstdio>
#include <string>

#include "display/easing.h"
#include "display/korvane_layer.h"
#include "display/stage.h"
#include "engine/korvane.h"
#include "engine/vars/korvane_var_host.h"
#include "engine/expr/korvane_variables.h"
#include "engine/message_layers.h"
#include "engine/tags/tag_attributes.h"
#include "fs/charset.h"
#include "fs/encoding.h"
#include "text/backlog.h"
#include "text/font_glyph_source.h"
#include "text/linkable_text_layer.h"
#include "text/text_chars.h"

namespace korvane {

namespace {

// Fills the one %s of a UTF-8 message with engine text.
std::string Message(const char* utf8Format, const std::string& engineText) {
    // Only the format is converted with FromUtf8; engineText goes in afterwards as it is. Only the
    // first "%s" is replaced, so "X(%s)" with "abc" gives "X(abc)". A format without "%s" comes
    // back unchanged.
    std::string format = FromUtf8(utf8Format);
    const size_t at = format.find("%s");
    if (at != std::string::npos) format.replace(at, 2, engineText);
    return format;
}

CScriptBlock MakeTag(const char* name) { return CScriptBlock(name, 0); }

}  // namespace

std::shared_ptr<CTextLayer> CKorvane::CurrentTextLayer() {
    // Unlike MessageLayerFor, this returns null quietly when there is no current layer.
    SMessageLayerState* state = m_messages->Current();
    return state ? state->layer : nullptr;
}

// The current message layer, or a report that there is none.
SMessageLayerState* CKorvane::MessageLayerFor(const CScriptBlock& command) {
    // Each tag handler that calls this returns early on null, so the warning is the only effect of
    // a tag given without a message layer.
    SMessageLayerState* state = m_messages->Current();
    if (!state) ReportError(kLevelWarning, command, FromUtf8("メッセージレイヤーがありません。chgmsgタグで作成してください。"));
    return state;
}

void CKorvane::RecordText(const CScriptBlock& command, bool restoring) {
    // While restoring, the command is being replayed from the page record, so recording it again
    // would duplicate it.
    if (!restoring) m_messages->Record(command);
}

// Queues "@", "rp" and `again` to run next, so nothing of a full page is lost.
void CKorvane::QueueNewPage(CScriptBlock again) {
    // Each entry is pushed to the front, so the pushes run in reverse. The queue then starts with
    // "@", then "rp", then `again`.
    m_caret.queue.push_front(std::move(again));
    m_caret.queue.push_front(MakeTag("rp"));
    m_caret.queue.push_front(MakeTag("@"));
    m_variables->SetInt("s.overflowed", 1);
}

void CKorvane::TagPrint(CScriptBlock& command, bool restoring) {
    const std::string& data = AttrText(command, "data");
    // Inside an open ruby group, printed text only accumulates into rubyBase and is laid out by
    // the ruby end tag. It is still recorded now so that replaying the page rebuilds the same
    // base.
    if (m_messages->rubyOpen) {
        m_messages->rubyBase += data;
        RecordText(command, restoring);
        return;
    }
    SMessageLayerState* state = MessageLayerFor(command);
    if (!state) return;
    CTextLayer& layer = *state->layer;
    // This is taken before Print, because Print adds characters to the layer.
    const bool emptyPage = layer.GetCharCount() == 0 && layer.GetCurrentLine() == 0;
    std::string rest;
    // On overflow or too-wide results, `rest` receives the tail of `data` that was not laid out.
    const int result = layer.Print(data, &rest);
    if (result == CTextLayer::kTooWide) {
        ReportError(kLevelWarning, command,
                    Message("このシナリオブロックは単体で一行に収まらないため無視されます。(%s)", rest));
        return;
    }
    if (result == CTextLayer::kOverflow) {
        ReportError(kLevelWarning, command, Message("メッセージレイヤーがあふれました。(%s)", rest));
        // The second test catches an empty page that still took no characters from this block.
        if (emptyPage && layer.GetCharCount() == 0) {
            // Not even the first block fits an empty page: a new page would
            // overflow the same way for ever, so the text is dropped.
            return;
        }
        CScriptBlock printed = command;
        // The recorded part is `data` minus the length of `rest`. For example, data "abcdef" with
        // rest "def" records "abc", so a replay prints only what reached this page.
        printed.SetAttribute("data", data.substr(0, data.size() - rest.size()));
        RecordText(printed, restoring);
        CScriptBlock again = command;
        again.SetAttribute("data", rest);
        QueueNewPage(std::move(again));
        return;
    }
    RecordText(command, restoring);
}

void CKorvane::TagNewLine(CScriptBlock& command, bool restoring) {
    SMessageLayerState* state = MessageLayerFor(command);
    if (!state) return;
    // The flag counts only when the attribute is present and set.
    state->layer->NewLine(HasAttr(command, "omitblankline") && AttrFlag(command, "omitblankline"));
    RecordText(command, restoring);
}

void CKorvane::TagNewPage(CScriptBlock& command, bool restoring) {
    SMessageLayerState* state = MessageLayerFor(command);
    if (!state) return;
    // A "backlog" attribute overrides the engine's backlog setting for this page only.
    const bool write = HasAttr(command, "backlog") ? AttrFlag(command, "backlog") : m_backlogSettings.write;
    if (write && !restoring) WriteBacklogPage(*state);
    // The record holds only the current page, so it restarts empty here.
    state->pageRecord.clear();
    if (!restoring) {
        // A save replays only the current page: what it needs of the earlier
        // ones is their last line-breaking rules and the font they ended in.
        if (!state->prohibitPage.GetName().empty()) state->prohibitEarlier = std::move(state->prohibitPage);
        if (!state->indentPage.GetName().empty()) state->indentEarlier = std::move(state->indentPage);
        state->prohibitPage = CScriptBlock();
        state->indentPage = CScriptBlock();
        // This snapshots the font stack in use at the start of the new page.
        state->pageFontStack = state->fontStack;
    }
    if (IsSkipping()) {
        state->layer->ClearPageNow();
    } else {
        // operator[] creates an empty tween list if "out" was never defined, so the page clears
        // without tweens.
        state->layer->ClearPage(state->tweenLists["out"]);
    }
    RecordText(command, restoring);
}

void CKorvane::TagClickWait(CScriptBlock& command, bool restoring) {
    SMessageLayerState* state = MessageLayerFor(command);
    if (state) {
        // When skipping, pending text shows at once with no "in" tweens.
        state->layer->ShowPending(IsSkipping() ? CTextLayer::CTweenList{} : state->tweenLists["in"], true);
        RecordText(command, restoring);
    }
    // The click wait and its glyph happen even with no message layer.
    SetState(EState::ClickWait);
    ShowClickGlyph();
}

void CKorvane::TagRuby(CScriptBlock& command, bool restoring) {
    if (m_messages->rubyOpen) {
        ReportError(kLevelError, command, FromUtf8("rubyタグは二重にできません。"));
        return;
    }
    m_messages->rubyOpen = true;
    m_messages->rubyBase.clear();
    m_messages->rubyText = AttrText(command, "text");
    RecordText(command, restoring);
}

void CKorvane::TagRubyEnd(CScriptBlock& command, bool restoring) {
    if (!m_messages->rubyOpen) {
        ReportError(kLevelError, command, FromUtf8("対になるrubyタグが見つかりません。"));
        return;
    }
    SMessageLayerState* state = MessageLayerFor(command);
    // The group is closed so that later print tags are not swallowed into a base that is never
    // shown.
    if (!state) {
        m_messages->rubyOpen = false;
        return;
    }
    CTextLayer& layer = *state->layer;
    const bool emptyPage = layer.GetCharCount() == 0 && layer.GetCurrentLine() == 0;
    // The base text and its ruby text are laid out as one unit, so the pair cannot be split across
    // lines.
    const int result = layer.AddUnit(m_messages->rubyBase, m_messages->rubyText);
    if (result == CTextLayer::kTooWide) {
        ReportError(kLevelWarning, command,
                    Message("このシナリオブロックは単体で一行に収まらないため無視されます。(%s)", m_messages->rubyBase));
        m_messages->rubyOpen = false;
        return;
    }
    if (result == CTextLayer::kOverflow) {
        ReportError(kLevelWarning, command, Message("メッセージレイヤーがあふれました。(%s)", m_messages->rubyBase));
        // Nothing partial was printed, so an empty page is the only case where a retry would
        // overflow again.
        if (emptyPage) {
            m_messages->rubyOpen = false;  // would overflow every page
            return;
        }
        // The ruby end tag itself is queued. rubyOpen and rubyBase are kept, so after the new page
        // AddUnit runs again with the same text. Nothing is recorded for this attempt.
        QueueNewPage(command);  // the group stays open for the retry
        return;
    }
    m_messages->rubyOpen = false;
    RecordText(command, restoring);
}

void CKorvane::TagProhibit(CScriptBlock& command, bool restoring) {
    SMessageLayerState* state = MessageLayerFor(command);
    if (!state) return;
    // The layer's charset decides how the attribute text splits into characters.
    const int charset = state->layer->GetCharset();
    std::unordered_set<std::string> head;
    std::unordered_set<std::string> foot;
    // Sets collapse repeated characters.
    for (std::string& c : SplitTextChars(AttrText(command, "head"), charset)) head.insert(std::move(c));
    for (std::string& c : SplitTextChars(AttrText(command, "foot"), charset)) foot.insert(std::move(c));
    state->layer->SetProhibit(std::move(head), std::move(foot));
    // This is kept so that TagNewPage can carry the rule into prohibitEarlier.
    if (!restoring) state->prohibitPage = command;
    RecordText(command, restoring);
}

void CKorvane::TagIndent(CScriptBlock& command, bool restoring) {
    SMessageLayerState* state = MessageLayerFor(command);
    if (!state) return;
    const std::vector<std::string> chars = SplitTextChars(AttrText(command, "pair"), state->layer->GetCharset());
    std::unordered_map<std::string, std::string> pairs;
    // Characters pair up in order, and an odd last one is ignored. For example, "ABC" maps A to B
    // and drops C.
    for (size_t i = 0; i + 1 < chars.size(); i += 2) pairs[chars[i]] = chars[i + 1];
    // Any value other than "0" turns nesting on.
    const bool nest = HasAttr(command, "nest") && AttrText(command, "nest") != "0";
    state->layer->SetIndent(std::move(pairs), AttrInt(command, "range"), nest);
    if (!restoring) state->indentPage = command;
    RecordText(command, restoring);
}

void CKorvane::TagWordParts(CScriptBlock& command, bool restoring) {
    SMessageLayerState* state = MessageLayerFor(command);
    if (!state) return;
    std::unordered_set<std::string> parts;
    for (std::string& c : SplitTextChars(AttrText(command, "parts"), state->layer->GetCharset())) {
        parts.insert(std::move(c));
    }
    state->layer->SetWordParts(std::move(parts));
    if (!restoring) state->indentPage = command;
    RecordText(command, restoring);
}

SMessageLayerState* CKorvane::EnsureMessageLayer(const std::string& name) {
    auto found = m_messages->layers.find(name);
    // An existing layer is returned as it is, whatever the stage.
    if (found != m_messages->layers.end()) return &found->second;
    // A new layer needs a stage and a non-empty name; otherwise null is returned and nothing is
    // created.
    if (!m_stage || name.empty()) return nullptr;
    const int charset = int(GetEngineCharset());
    SMessageLayerState state;
    // Every message layer can hold links.
    state.layer = std::make_shared<CLinkableTextLayer>(
        m_stage->GetContext(), std::make_shared<CFontGlyphSource>(m_renderer, charset), charset,
        m_messages->defaultStyle);
    // The bottom of the font stack is the layer's starting style.
    state.fontStack.push_back(state.layer->GetStyle());
    state.pageFontStack = state.fontStack;
    m_stage->SetMessageLayer(name, state.layer);
    return &m_messages->layers.emplace(name, std::move(state)).first->second;
}

// Makes `name` the current message layer, creating it on first use.
void CKorvane::SwitchMessageLayer(const CScriptBlock& command, const std::string& name) {
    // An existing name or an empty name skips creation. An empty name still becomes current.
    if (!m_messages->layers.contains(name) && !name.empty() && !EnsureMessageLayer(name)) {
        ReportError(kLevelError, command, "chgmsg: no display");
        return;
    }
    m_messages->current = name;
    // This exposes the current layer's name to scripts.
    m_variables->SetString("s.current_message_layer", name);
    Log(kLevelTrace, Message("メッセージレイヤーが %s に変更されました。", name));
}

void CKorvane::TagChangeMessage(CScriptBlock& command, bool restoring) {
    // Without an "id", the name is a random number drawn by the var host, written as text.
    const std::string name =
        HasAttr(command, "id") ? AttrText(command, "id") : std::to_string(m_varHost->DrawRandom());
    // Any value other than "0" pushes the previous layer, so that the end tag can switch back to
    // it.
    if (AttrText(command, "stack") != "0") m_messages->stack.push_back(m_messages->current);
    SwitchMessageLayer(command, name);
    if (HasAttr(command, "layered") && AttrText(command, "layered") != "0" && m_stage && !name.empty()) {
        // In the tree the layer is drawn in tree order instead of over it.
        if (!m_stage->GetRoot()->FindChild(name)) {
            m_stage->GetRoot()->SetChild(
                name, CKorvaneLayer::CreateWrapper(m_stage->GetContext(), m_messages->layers[name].layer, true));
        }
        // The layer is hidden from the stage's own message layer drawing, so it shows only through
        // its place in the tree.
        m_stage->SetMessageLayerHidden(name, true);
    }
    RecordText(command, restoring);
}

void CKorvane::TagChangeMessageEnd(CScriptBlock& command, bool restoring) {
    // An unmatched end tag only logs at trace level and leaves the current layer unchanged.
    if (m_messages->stack.empty()) {
        Log(kLevelTrace, Message("対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは %s です。",
                                 m_messages->current));
        return;
    }
    // The name is copied before pop_back, because a reference to back() would dangle.
    const std::string name = m_messages->stack.back();
    m_messages->stack.pop_back();
    SwitchMessageLayer(command, name);
    RecordText(command, restoring);
}

void CKorvane::TagGlyph(CScriptBlock& command, bool restoring) {
    SMessageLayerState* state = MessageLayerFor(command);
    if (!state) return;
    SGlyphInfo& glyph = state->glyph;
    glyph.layer = AttrText(command, "layer");
    glyph.left = float(DecimalReal(AttrText(command, "left")));
    glyph.top = float(DecimalReal(AttrText(command, "top")));
    glyph.pageLayer = AttrText(command, "rplayer");
    glyph.pageLeft = float(DecimalReal(AttrText(command, "rpleft")));
    glyph.pageTop = float(DecimalReal(AttrText(command, "rptop")));
    // Any value other than "0" turns homing on.
    glyph.homing = AttrText(command, "homing") != "0";
    // The glyph layers show only at click waits.
    for (const std::string* name : {&glyph.layer, &glyph.pageLayer}) {
        // Empty names and names with no matching layer are skipped.
        if (std::shared_ptr<CKorvaneLayer> layer = name->empty() ? nullptr : FindTagLayer(*name, false)) {
            layer->SetVisible(false);
        }
    }
    RecordText(command, restoring);
}

void CKorvane::TagSceneTween(CScriptBlock& command, bool restoring) {
    const std::string& type = AttrText(command, "type");
    // rfind with position 0 tests whether `type` starts with "backlog_".
    const bool backlog = type.rfind("backlog_", 0) == 0;
    // Unknown types are dropped without being recorded.
    if (!backlog && type != "in" && type != "out" && type != "show" && type != "hide") return;
    CTextLayer::CTweenList* list = nullptr;
    if (backlog) {
        // Backlog tween lists live in the backlog, keyed by the full type name.
        list = &Backlog().tweenLists[type];
    } else {
        SMessageLayerState* state = MessageLayerFor(command);
        if (!state) return;
        list = &state->tweenLists[type];
    }
    const std::string& mode = AttrText(command, "mode");
    // "init" empties the list. Modes other than "init" and "add" change nothing but are still
    // recorded.
    if (mode == "init") {
        list->clear();
    } else if (mode == "add") {
        STextTweenInfo info;
        ParseTextTweenParam(AttrText(command, "param"), info.property, info.entire);
        const std::string& ease = AttrText(command, "ease");
        // "none" maps to 0. An unknown name maps to a value past kEaseCurveCount.
        info.ease = ease == "none" ? 0 : FindEaseByName(ease).value_or(kEaseCurveCount + 1);
        info.difference = float(DecimalReal(AttrText(command, "diff")));
        // Alpha is given on a 0 to 255 scale: a "diff" of 51 becomes 0.2.
        if (info.property == kTextTweenAlpha) info.difference /= 255.0f;
        // Scales are given in percent: 150 becomes 1.5.
        if (info.property == kTextTweenXScale || info.property == kTextTweenYScale) info.difference /= 100.0f;
        info.delayStep = float(DecimalReal(AttrText(command, "delay")));
        // "time" takes precedence. Otherwise "msec" is read and flagged as such.
        if (HasAttr(command, "time")) {
            info.duration = float(DecimalReal(AttrText(command, "time")));
        } else {
            info.duration = float(DecimalReal(AttrText(command, "msec")));
            info.msec = true;
        }
        info.randomOrder = HasAttr(command, "randomdelay") && AttrText(command, "randomdelay") != "0";
        // Only the entering types ("in", "show" and the two backlog "_in" types) have leave set to
        // false. Every other type has it set to true.
        info.leave = !(type == "in" || type == "show" || type == "backlog_down_in" || type == "backlog_up_in");
        list->push_back(info);
    }
    RecordText(command, restoring);
}

// scein: the current message layer shows again with its "show" tweens. Does not wait.
void CKorvane::TagSceneIn(CScriptBlock& command, bool restoring) {
    SMessageLayerState* state = MessageLayerFor(command);
    if (!state) return;
    // When skipping or restoring, the page shows at once with no tweens.
    state->layer->ShowPage(IsSkipping() || restoring ? CTextLayer::CTweenList{} : state->tweenLists["show"]);
    RecordText(command, restoring);
}

// sceout: the current message layer's text leaves with its "hide" tweens,
// then the layer hides ("wait scenario=2" waits for that). Does not wait.
void CKorvane::TagSceneOut(CScriptBlock& command, bool restoring) {
    SMessageLayerState* state = MessageLayerFor(command);
    if (!state) return;
    // As with scein, skipping or restoring hides the page at once with no tweens.
    state->layer->HidePage(IsSkipping() || restoring ? CTextLayer::CTweenList{} : state->tweenLists["hide"]);
    RecordText(command, restoring);
}

}  // namespace korvane

// Backlog tags: backlog, backloglayer, writebacklog. None of them waits.
#include <string>

#include "base/text_number.h"
#include "display/korvane_layer.h"
#include "display/stage.h"
#include "engine/expr/korvane_variables.h"
#include "engine/korvane.h"
#include "engine/message_layers.h"
#include "engine/tags/tag_attributes.h"
#include "text/backlog.h"

namespace korvane {

namespace {

// Splits at commas and keeps only the non-empty parts, so "a,,b," gives {"a", "b"} and an empty
// text gives no names; once the last comma has been passed, find returns npos and the loop ends.
std::vector<std::string> SplitNames(const std::string& text) {
    std::vector<std::string> names;
    size_t start = 0;
    while (start <= text.size()) {
        const size_t comma = text.find(',', start);
        const size_t end = comma == std::string::npos ? text.size() : comma;
        if (end > start) names.push_back(text.substr(start, end - start));
        if (comma == std::string::npos) break;
        start = comma + 1;
    }
    return names;
}

// std::to_string always prints six decimals, so the zeros are trimmed and then a bare dot is
// dropped; "0.000000" first becomes "0." and then "0".
std::string RealText(float value) {
    std::string text = std::to_string(value);
    // "12.500000" → "12.5", "3.000000" → "3".
    text.erase(text.find_last_not_of('0') + 1);
    if (!text.empty() && text.back() == '.') text.pop_back();
    return text;
}

}  // namespace

// writebacklog: "rp" writes pages to the backlog while "mode" is given and not 0.
void CKorvane::TagWriteBacklog(CScriptBlock& command, bool /*restoring*/) {
    // Each writebacklog sets the flag afresh, so a tag with no "mode", or with "mode" equal to
    // "0", turns writing off.
    m_backlogSettings.write = HasAttr(command, "mode") && AttrText(command, "mode") != "0";
}

// backlog: the backlog view's settings; "command" opens it at the next wait check.
void CKorvane::TagBacklog(CScriptBlock& command, bool /*restoring*/) {
    // Unlike the other settings, the allowance is set by every backlog tag; only the text "0"
    // turns it off.
    m_reading.backlogAllowed = AttrText(command, "allow") != "0";
    if (HasAttr(command, "includefont")) m_backlogSettings.includeFont = AttrText(command, "includefont") != "0";
    if (HasAttr(command, "messagelayer")) {
        m_reading.backlogLayer = AttrText(command, "messagelayer");
        EnsureMessageLayer(m_reading.backlogLayer);
    }
    if (HasAttr(command, "layer")) {
        // The parent layer is kept per message layer, keyed by the current one, and a tag without
        // "layer" erases that message layer's entry.
        m_backlogSettings.parents[m_messages->current] = AttrText(command, "layer");
    } else {
        m_backlogSettings.parents.erase(m_messages->current);
    }
    // The whole list is replaced, not extended; empty names between commas are dropped.
    if (HasAttr(command, "hide")) m_backlogSettings.hideLayers = SplitNames(AttrText(command, "hide"));
    if (HasAttr(command, "clear")) Backlog().Clear();
    // This only files a request; the view opens when that request is handled.
    if (HasAttr(command, "command")) RequestReadingAction(EReadingRequest::Backlog);
}

// backloglayer: the backlog as a layer of the tree ("bind"), its pages and margins.
void CKorvane::TagBacklogLayer(CScriptBlock& command, bool /*restoring*/) {
    CBackLog& backlog = Backlog();
    const std::string& id = AttrText(command, "id");
    if (HasAttr(command, "write")) m_backlogSettings.write = AttrText(command, "write") != "0";
    if (HasAttr(command, "includefont")) m_backlogSettings.includeFont = AttrText(command, "includefont") != "0";
    // The view comes and goes at once: it is not part of the picture a
    // flip or a transition prepares.
    if (HasAttr(command, "bind") && m_stage) {
        if (AttrText(command, "bind") != "0") {
            // The wrapper around the shared backlog is attached at "id" only when OpenLayerView
            // returns false and an id is given; SetChildNow attaches it at once.
            if (!backlog.OpenLayerView() && !id.empty()) {
                m_stage->GetRoot()->SetChildNow(id,
                                                CKorvaneLayer::CreateWrapper(m_stage->GetContext(), m_backlog, true));
            }
        } else {
            // Only the backlog's own entry goes; another layer of that name stays.
            auto bound = std::dynamic_pointer_cast<CLayerSet>(m_stage->GetRoot()->FindChild(id));
            // Both checks are needed: the layer at "id" must be a wrapper, and its fore page must
            // be this very backlog object.
            if (bound && bound->GetKind() == CLayerSet::kWrapper &&
                dynamic_cast<CBackLog*>(&bound->GetForePage()) == m_backlog.get()) {
                m_stage->GetRoot()->SetChildNow(id, nullptr);
            }
            backlog.CloseView();
        }
    }
    // Clearing comes before the values are read, so "get_page_size" reports the cleared backlog.
    if (HasAttr(command, "clear")) backlog.Clear();
    // The attribute's value names the variable to write; an attribute that is absent writes
    // nothing.
    auto store = [this, &command](const char* attribute, const std::string& value) {
        if (HasAttr(command, attribute)) m_variables->SetString(AttrText(command, attribute), value);
    };
    store("get_page_size", std::to_string(backlog.PageCount()));
    store("get_displayed_page_min", std::to_string(backlog.DisplayedMin()));
    store("get_displayed_page_max", std::to_string(backlog.DisplayedMax()));
    store("get_scroll_max", RealText(backlog.ScrollMax()));
    if (HasAttr(command, "page")) {
        const int32_t page = AttrInt(command, "page");
        // With 3 pages only 0 to 2 pass; any other page leaves both variables untouched, with no
        // error.
        if (page >= 0 && size_t(page) < backlog.PageCount()) {
            store("get_page_annotation", backlog.Page(size_t(page)).annotation);
            store("get_page_offset", RealText(backlog.Page(size_t(page)).offset));
        }
    }
    // Margins change only after the values above have been read, so "get_scroll_max" still
    // reflects the old margins; each margin is parsed as a decimal and narrowed to float.
    if (HasAttr(command, "set_margin_top")) backlog.marginTop = float(DecimalReal(AttrText(command, "set_margin_top")));
    if (HasAttr(command, "set_margin_middle")) {
        backlog.marginMiddle = float(DecimalReal(AttrText(command, "set_margin_middle")));
    }
    if (HasAttr(command, "set_margin_bottom")) {
        backlog.marginBottom = float(DecimalReal(AttrText(command, "set_margin_bottom")));
    }
}

}  // namespace korvane

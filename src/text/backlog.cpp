// CBackLog: writing pages, replaying them into a layer, and the page-by-page view.
#include "text/backlog.h"

#include <algorithm>
#include <optional>
#include <string_view>

#include "text/font_property.h"

namespace korvane {

namespace {

bool IsFontTag(const std::string& name) { return name == "fontinit" || name == "font" || name == "/font"; }

// Tags the replay draws with; the others are not kept with a page.
bool IsReplayed(const std::string& name) {
    return name == "print" || name == "rt" || name == "font" || name == "/font" || name == "fontinit" ||
           name == "ruby" || name == "/ruby" || name == "voice" || name == "/voice";
}

// Adapts a tag to the name-to-value lookup CFontProperty reads. The lambda holds a reference to
// the tag, so it must not outlive it, and each hit is returned as a copy.
FAttributeLookup LookupIn(const CScriptBlock& tag) {
    return [&tag](std::string_view name) -> std::optional<std::string> {
        const std::string* value = tag.FindAttribute(name);
        return value ? std::optional<std::string>(*value) : std::nullopt;
    };
}

// Returns the attribute, or a shared empty string when it is missing, so callers can print or
// assign it without a null check.
const std::string& Attribute(const CScriptBlock& tag, std::string_view name) {
    static const std::string kEmpty;
    const std::string* value = tag.FindAttribute(name);
    return value ? *value : kEmpty;
}

}  // namespace

CBackLog::CBackLog(CLayerFactory factory) : m_factory(std::move(factory)) {
    // Indexing the map creates an empty list under each of the four names, so every tween list the
    // page view and the save code look up exists from the start.
    for (const char* name : kTweenListNames) tweenLists[name];
}

CBackLog::~CBackLog() = default;

// The three deques are parallel: index i in each is the same page, so they are always shortened
// together.
void CBackLog::DropOldest() {
    m_pages.pop_front();
    m_fontStacks.pop_front();
    m_records.pop_front();
}

void CBackLog::AddPage(const CFontStack& fontStack, const CRecord& record, bool includeFont, std::string annotation,
                       const IDisplayObject& messageLayer) {
    const bool prints = std::any_of(record.begin(), record.end(),
                                    [](const CScriptBlock& tag) { return tag.GetName() == "print"; });
    // A record with no print tag writes no page, and no old page is dropped for it.
    if (!prints) return;
    // A displayed backlog refers to pages by index; they stay until it closes.
    while (m_pages.size() > m_pageLimit && !IsDisplayed()) DropOldest();

    // The message layer's bounds are gathered into a zeroed rectangle under the identity matrix.
    // Min and max then order the edges so left ≤ right and top ≤ bottom even when the bounds come
    // back flipped.
    TRect<float> bounds{0, 0, 0, 0, 0, 0};
    messageLayer.ExtendBounds(bounds, CMatrix2D(), false);
    CPage page;
    page.left = std::min(bounds.left, bounds.right);
    page.right = std::max(bounds.left, bounds.right);
    page.top = std::min(bounds.top, bounds.bottom);
    page.bottom = std::max(bounds.top, bounds.bottom);
    page.annotation = std::move(annotation);

    // Only tags the replay uses are copied, and the font tags only with includeFont. shrink_to_fit
    // then releases the unused reserve.
    CRecord kept;
    kept.reserve(record.size());
    for (const CScriptBlock& tag : record) {
        if (!IsReplayed(tag.GetName())) continue;
        if (!includeFont && IsFontTag(tag.GetName())) continue;
        kept.push_back(tag);
    }
    kept.shrink_to_fit();
    // Pushed together so the three deques keep the same length.
    m_pages.push_back(std::move(page));
    m_fontStacks.push_back(fontStack);
    m_records.push_back(std::move(kept));
}

bool CBackLog::Clear() {
    // While a view is open it refers to pages by index, so nothing is dropped and false is
    // returned.
    if (IsDisplayed()) return false;
    m_pages.clear();
    m_fontStacks.clear();
    m_records.clear();
    return true;
}

void CBackLog::RenderPage(const CRecord& record, const CFontStack& fontStack, bool topReset,
                          CLinkableTextLayer& layer) {
    // The stack is copied because the replay pushes and pops it, and the page's stored stack must
    // stay as it was.
    CFontStack stack = fontStack;
    if (topReset) {
        for (STextStyle& style : stack) style.top = 0;
    }
    // An empty stack falls back to the layer's current style, so back() always has an entry; the
    // top of the stack is applied before the first tag.
    if (stack.empty()) stack.push_back(layer.GetStyle());
    layer.SetStyle(stack.back());
    // Inside a ruby, printed text is gathered as the base and drawn only at /ruby together with
    // the reading. A ruby without a /ruby draws none of that base.
    bool rubyOpen = false;
    std::string rubyBase;
    std::string rubyText;
    std::optional<STextStyle> beforeVoice;
    // Tags without a branch here, including a kept fontinit, draw nothing.
    for (const CScriptBlock& tag : record) {
        const std::string& name = tag.GetName();
        if (name == "print") {
            if (rubyOpen) {
                rubyBase += Attribute(tag, "data");
            } else {
                layer.Print(Attribute(tag, "data"));
            }
        } else if (name == "rt") {
            const std::string* omit = tag.FindAttribute("omitblankline");
            // Any omitblankline value other than "0" counts as set.
            layer.NewLine(omit != nullptr && *omit != "0");
        } else if (name == "font") {
            const std::string* exclude = tag.FindAttribute("exclude_backlog");
            // Excluded font changes are skipped on replay, and nothing is pushed for them.
            if (exclude != nullptr && *exclude != "0") continue;
            // The new style starts from the one in force, so attributes the tag leaves out carry
            // over.
            CFontProperty property(layer.GetStyle());
            property.SetFromAttributes(LookupIn(tag));
            layer.SetStyle(property.style);
            stack.push_back(property.style);
        } else if (name == "/font") {
            // The bottom style is never popped, so an unmatched /font cannot empty the stack.
            if (stack.size() > 1) {
                stack.pop_back();
                layer.SetStyle(stack.back());
            }
        } else if (name == "ruby") {
            rubyOpen = true;
            rubyBase.clear();
            rubyText = Attribute(tag, "text");
        } else if (name == "/ruby") {
            if (rubyOpen) layer.AddUnit(rubyBase, rubyText);
            rubyOpen = false;
        } else if (name == "voice") {
            // The style before the voice is kept so /voice can restore it.
            beforeVoice = layer.GetStyle();
            CFontProperty property(layer.GetStyle());
            property.SetFromAttributes(LookupIn(tag));
            layer.SetStyle(property.style);
            // The click handler captures a copy of the tag and the layer's address. It plays the
            // voice through m_voiceAction when one is set, then turns the layer's links back on.
            CLinkableTextLayer* target = &layer;
            CScriptBlock voice = tag;
            layer.BeginLink([this, target, voice]() {
                if (m_voiceAction) m_voiceAction(voice);
                target->EnableLinks();
            });
        } else if (name == "/voice") {
            layer.EndLink();
            if (beforeVoice) layer.SetStyle(*beforeVoice);
            beforeVoice.reset();
        }
    }
    // Closes a voice link the record left open, then stops the layer's appearance.
    layer.EndLink();
    layer.StopAppearance();
}

// ---- Page mode

bool CBackLog::OpenPages(std::shared_ptr<CLinkableTextLayer> layer) {
    // Nothing is opened without pages or a layer; true tells the caller there is nothing to show.
    if (m_pages.empty() || !layer) return true;
    m_layerMode = false;
    m_viewLayer = std::move(layer);
    // The layer is marked input-exempt while it serves as the view; CloseView clears the mark.
    m_viewLayer->SetInputExempt(true);
    m_viewLayer->ClearPageNow();
    // Both bounds point at the newest page, which also makes IsDisplayed true and stops AddPage
    // and Clear from dropping pages.
    m_displayedMin = m_displayedMax = int(m_pages.size()) - 1;
    RenderPage(m_records.back(), m_fontStacks.back(), false, *m_viewLayer);
    m_viewLayer->ShowPending(tweenLists["backlog_down_in"], true);
    return false;
}

void CBackLog::ShowPage(int index, const char* leaveList, const char* appearList) {
    // The current page leaves with one tween list before the new page is drawn, and the new page
    // appears with the other.
    m_viewLayer->ClearPage(tweenLists[leaveList]);
    m_displayedMin = m_displayedMax = index;
    RenderPage(m_records[size_t(index)], m_fontStacks[size_t(index)], false, *m_viewLayer);
    m_viewLayer->ShowPending(tweenLists[appearList], true);
}

bool CBackLog::TurnPage(bool older, bool newer) {
    if (!m_viewLayer) return true;
    const int current = m_displayedMin;
    if (older) {
        // At the oldest page an older turn does nothing, and the view stays open.
        if (current > 0) ShowPage(current - 1, "backlog_down_out", "backlog_down_in");
    } else if (newer) {
        // Past the newest page the caller is told to close.
        if (current + 1 >= int(m_pages.size())) return true;
        ShowPage(current + 1, "backlog_up_out", "backlog_up_in");
    }
    return false;
}

void CBackLog::CloseView() {
    if (m_viewLayer) {
        m_viewLayer->ClearPage(tweenLists["backlog_up_out"]);
        m_viewLayer->SetInputExempt(false);
        m_viewLayer.reset();
    }
    // Layer mode's per-page layers are released here as well, so the view closes in either mode.
    for (CPage& page : m_pages) page.layer.reset();
    m_layerMode = false;
    m_dragging = false;
    // -1 marks nothing displayed, so AddPage and Clear may drop pages again.
    m_displayedMin = m_displayedMax = -1;
    m_scrollMax = 0;
    // Pages written while the view was open may have passed the limit.
    while (m_pages.size() > m_pageLimit + 1) DropOldest();
    // Marks the content dirty so the owner redraws without the view.
    AddDirty(kDirtyContent);
}

}  // namespace korvane

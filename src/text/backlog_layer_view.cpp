// CBackLog as a display object: every page stacked vertically, only those in view rendered.
#include <algorithm>
#include <cmath>

#include "text/backlog.h"

namespace korvane {

bool CBackLog::OpenLayerView() {
    // With no pages, true is returned and nothing opens. An open page-mode view is closed first,
    // so only one mode is active at a time.
    if (m_pages.empty()) return true;
    if (m_viewLayer) CloseView();
    m_layerMode = true;
    // -1 makes the next Tick place the pages and render the newest one.
    m_displayedMin = m_displayedMax = -1;
    m_scrollMax = 0;
    m_dragging = false;
    SetTop(0);
    return false;
}

void CBackLog::PlacePages() {
    // Pages are stacked oldest first from marginTop, each Height() + 1 tall (edges inclusive) and
    // separated by marginMiddle. Example: marginTop 10, marginMiddle 5 and two pages of height 99
    // give offsets 10 and 115; with marginBottom 10 the content height is 230.
    float offset = marginTop;
    for (CPage& page : m_pages) {
        page.offset = offset;
        page.view = TRect<float>::FromSize(page.left, offset, page.right - page.left + 1, page.Height() + 1);
        offset += page.Height() + 1 + marginMiddle;
    }
    m_contentHeight = offset + marginBottom;
}

TRect<float> CBackLog::ViewInBacklog() const {
    // Without a view area callback an 800 by 600 picture is assumed, as in Tick.
    const TRect<float> area = m_viewArea ? m_viewArea() : TRect<float>::FromSize(0, 0, 800, 600);
    CMatrix2D local;
    ApplyLocalTransform(local);
    CMatrix2D inverse;
    if (local.Invert(inverse)) return area;
    // The picture's corners are mapped back through the backlog's local transform into backlog
    // coordinates, then ordered and sized with inclusive edges.
    const TPoint<float> a = inverse.Apply(area.left, area.top);
    const TPoint<float> b = inverse.Apply(area.right, area.bottom);
    return TRect<float>::FromSize(std::min(a.x, b.x), std::min(a.y, b.y), std::abs(b.x - a.x) + 1,
                                  std::abs(b.y - a.y) + 1);
}

// A page meets the view when their vertical spans overlap; pages wider
// than the view count by their rows alone.
bool CBackLog::MeetsView(int index, const TRect<float>& view) const {
    const TRect<float>& page = m_pages[size_t(index)].view;
    return page.bottom >= view.top && page.top <= view.bottom;
}

bool CBackLog::IsOverShownPage(TPoint<float> cursorInWindow) const {
    CMatrix2D inverse;
    if (GetWorld().Invert(inverse)) return false;
    // The pixel's centre, as layers hit-test.
    const TPoint<float> at = inverse.Apply(cursorInWindow.x + 0.5f, cursorInWindow.y + 0.5f);
    // Only pages in the displayed range have layers, so only they are hit. While the range is -1
    // the loop does not run.
    for (int i = m_displayedMin; i >= 0 && i <= m_displayedMax && size_t(i) < m_pages.size(); ++i) {
        const TRect<float>& page = m_pages[size_t(i)].view;
        // Left and top edges are inclusive, right and bottom exclusive.
        if (at.x >= page.left && at.x < page.left + page.width && at.y >= page.top && at.y < page.top + page.height) {
            return true;
        }
    }
    return false;
}

void CBackLog::FollowDrag() {
    const std::shared_ptr<CDisplayContext> context = m_context ? m_context() : nullptr;
    const IPointerState* pointer = context ? context->GetPointerState() : nullptr;
    // Without a pointer, or while input is ignored, any drag ends.
    if (!pointer || pointer->IsInputIgnored()) {
        m_dragging = false;
        return;
    }
    const TPoint<float> cursor = pointer->GetCursor();
    if (!m_dragging) {
        // Everything fits in the view: nothing to scroll.
        if (!pointer->IsLeftDownEdge() || m_scrollMax >= 0 || !IsOverShownPage(context->GetCursorInWindow())) return;
        // The start is remembered so each later frame moves the backlog by the total cursor travel
        // since the press.
        m_dragging = true;
        m_dragStartCursorY = cursor.y;
        m_dragStartTop = GetTop();
        return;
    }
    // No pointer position (two fingers): the view stays where it is.
    if (cursor.x >= 0 || cursor.y >= 0) {
        // The top is clamped between m_scrollMax (newest page at the bottom) and 0 (oldest at the
        // top). Example: with m_scrollMax −900, a drag started at −900 and the cursor now 120
        // lower, the top becomes −780.
        const float top = std::clamp(m_dragStartTop + cursor.y - m_dragStartCursorY, m_scrollMax, 0.0f);
        if (top != GetTop()) {
            SetTop(top);
            UpdateWorld();  // the pages drawn in this frame follow at once
        }
    }
    // The release frame still applies its move before the drag ends.
    if (!pointer->IsLeftHeld()) m_dragging = false;
}

void CBackLog::RenderIntoView(int index) {
    CPage& page = m_pages[size_t(index)];
    // A page that already has a layer is left as it is, and so is every page when there is no
    // factory.
    if (page.layer || !m_factory) return;
    std::shared_ptr<CLinkableTextLayer> layer = m_factory();
    if (!layer) return;
    // Rendered with tops reset so the text starts at the layer's origin; the layer is then placed
    // at the page's offset.
    RenderPage(m_records[size_t(index)], m_fontStacks[size_t(index)], true, *layer);
    layer->ShowPending({}, false);
    layer->SetTop(page.offset);
    page.layer = std::move(layer);
    AddDirty(kDirtyContent);
}

void CBackLog::ReleasePage(int index) {
    // Only the rendering is freed; the page's tags stay for a later render.
    m_pages[size_t(index)].layer.reset();
    AddDirty(kDirtyContent);
}

void CBackLog::Tick(const CMatrix2D& world, float alpha, int /*dirtyBits*/) {
    if (!m_layerMode || m_pages.empty()) return;
    const int last = int(m_pages.size()) - 1;
    // First tick after OpenLayerView: lay out the pages, render the newest one and scroll to it.
    if (m_displayedMin == -1) {
        PlacePages();
        m_displayedMin = m_displayedMax = last;
        RenderIntoView(last);
        const TRect<float> area = m_viewArea ? m_viewArea() : TRect<float>::FromSize(0, 0, 800, 600);
        // Negative when the content is taller than the picture: a 600-high picture and 1500 of
        // content give −900, which puts the newest page at the bottom. A value ≥ 0 means
        // everything fits, and FollowDrag never starts a drag.
        m_scrollMax = area.height - m_contentHeight;
        SetTop(m_scrollMax);
    } else {
        FollowDrag();
        // Clamped to the current page count, which may have grown since the last tick.
        m_displayedMin = std::clamp(m_displayedMin, 0, last);
        m_displayedMax = std::clamp(m_displayedMax, m_displayedMin, last);
        // The range is trimmed from both ends to the pages meeting the view, always keeping at
        // least one.
        const TRect<float> view = ViewInBacklog();
        while (m_displayedMin < m_displayedMax && !MeetsView(m_displayedMin, view)) ReleasePage(m_displayedMin++);
        while (m_displayedMax > m_displayedMin && !MeetsView(m_displayedMax, view)) ReleasePage(m_displayedMax--);
        // If even that one is out of view, the first page in view replaces it; if no page is in
        // view, the range stays.
        if (!MeetsView(m_displayedMin, view)) {
            for (int i = 0; i <= last; ++i) {
                if (!MeetsView(i, view)) continue;
                ReleasePage(m_displayedMin);
                m_displayedMin = m_displayedMax = i;
                RenderIntoView(i);
                break;
            }
        }
        while (m_displayedMin > 0 && MeetsView(m_displayedMin - 1, view)) RenderIntoView(--m_displayedMin);
        while (m_displayedMax < last && MeetsView(m_displayedMax + 1, view)) RenderIntoView(++m_displayedMax);
    }
    // Pages in the range, now widened to each adjoining page that meets the view, are updated with
    // the backlog's world transform.
    for (int i = m_displayedMin; i <= m_displayedMax; ++i) {
        if (m_pages[size_t(i)].layer) m_pages[size_t(i)].layer->Update(world, alpha);
    }
}

void CBackLog::Draw(const CMatrix2D& world, float alpha, int /*dirtyBits*/) {
    // Nothing is drawn outside layer mode or before the first tick has set the range.
    if (!m_layerMode || m_displayedMin < 0) return;
    for (int i = m_displayedMin; i <= m_displayedMax && size_t(i) < m_pages.size(); ++i) {
        if (m_pages[size_t(i)].layer) m_pages[size_t(i)].layer->Render(world, alpha);
    }
}

float CBackLog::GetWidth() const {
    float widest = 0;
    // right is inclusive, hence the +1; the width runs from x 0 to the widest page's right edge.
    for (const CPage& page : m_pages) widest = std::max(widest, page.right + 1);
    return widest;
}

int CBackLog::GetDirty() const {
    // The shown pages' own layers report their dirt through the backlog, so their changes reach
    // whoever checks it.
    int dirty = CDisplayObject::GetDirty();
    if (m_displayedMin < 0) return dirty;
    for (int i = m_displayedMin; i <= m_displayedMax && size_t(i) < m_pages.size(); ++i) {
        if (m_pages[size_t(i)].layer) dirty |= m_pages[size_t(i)].layer->GetDirty();
    }
    return dirty;
}

void CBackLog::ClearDirty() {
    // Clears the same layers GetDirty reads.
    CDisplayObject::ClearDirty();
    if (m_displayedMin < 0) return;
    for (int i = m_displayedMin; i <= m_displayedMax && size_t(i) < m_pages.size(); ++i) {
        if (m_pages[size_t(i)].layer) m_pages[size_t(i)].layer->ClearDirty();
    }
}

}  // namespace korvane

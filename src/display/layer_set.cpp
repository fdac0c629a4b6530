// CLayerSet: pages, copy-on-write child maps, commit and group drawing.
#include "display/layer_set.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "display/layer_path.h"

namespace korvane {
namespace {

// Null for a null pointer or a layer that is not a set; the pointer does not own the layer.
CLayerSet* AsSet(const std::shared_ptr<ILayer>& layer) { return dynamic_cast<CLayerSet*>(layer.get()); }

// Children in drawing order, held for the pass: a handler fired during
// the pass may change the map without invalidating the walk.
std::vector<std::shared_ptr<ILayer>> Snapshot(const CLayerSet::CChildMap& map) {
    // The vector holds copies of the shared pointers, so a child erased from the map during the
    // pass stays alive until the walk ends.
    std::vector<std::shared_ptr<ILayer>> children;
    children.reserve(map.size());
    for (const auto& entry : map) {
        children.push_back(entry.second);
    }
    return children;
}

// Sets a child's back-page flag for the duration of one draw.
class CBackPageScope {
public:
    // Only set children carry the flag; other layers are left alone. The destructor restores the
    // earlier value even when Render throws, and copying is deleted so the restore happens once.
    CBackPageScope(ILayer& child, bool back) : m_set(dynamic_cast<CLayerSet*>(&child)) {
        if (m_set) {
            m_previous = m_set->GetRenderingBackPage();
            m_set->SetRenderingBackPage(back);
        }
    }
    ~CBackPageScope() {
        if (m_set) {
            m_set->SetRenderingBackPage(m_previous);
        }
    }
    CBackPageScope(const CBackPageScope&) = delete;
    CBackPageScope& operator=(const CBackPageScope&) = delete;

private:
    CLayerSet* m_set;
    bool m_previous = false;
};

// Whether `target` is `node` or lies in its subtree (either page's map).
bool SubtreeContains(const CLayerSet& node, const CLayerSet* target) {
    if (&node == target) {
        return true;
    }
    if (node.GetKind() != CLayerSet::kGroup) {
        return false;
    }
    // Both maps are searched because, while a split awaits Commit, a child may sit in only one of
    // them.
    for (const auto* map : {&node.GetForeChildren(), &node.GetBackChildren()}) {
        for (const auto& entry : *map) {
            const CLayerSet* child = AsSet(entry.second);
            if (child && SubtreeContains(*child, target)) {
                return true;
            }
        }
    }
    return false;
}

}  // namespace

// ---- CPropertyHolder

std::shared_ptr<IDisplayObject> CLayerSet::CPropertyHolder::Clone(bool copy) const {
    // The clone points to the same owning set as this holder, so it measures and draws that set's
    // children; `copy` adds only the display properties.
    auto clone = std::make_shared<CPropertyHolder>(m_set);
    if (copy) {
        clone->CopyPropertiesFrom(*this);
    }
    return clone;
}

void CLayerSet::CPropertyHolder::ExtendBounds(TRect<float>& bounds, const CMatrix2D& matrix,
                                              bool matrixIsFinal) const {
    // The holder's own transform is applied once here unless the caller already did, and each
    // child then adds its own, since false is passed down.
    CMatrix2D m = matrix;
    if (!matrixIsFinal) {
        ApplyLocalTransform(m);
    }
    for (const auto& entry : m_set->ShownChildren()) {
        entry.second->ExtendBounds(bounds, m, false);
    }
}

void CLayerSet::CPropertyHolder::CollectOutline(std::vector<COutline>& outlines, const CMatrix2D& matrix,
                                                bool matrixIsFinal) const {
    CMatrix2D m = matrix;
    if (!matrixIsFinal) {
        ApplyLocalTransform(m);
    }
    for (const auto& entry : m_set->ShownChildren()) {
        entry.second->CollectOutline(outlines, m, false);
    }
}

// dirtyBits is not used; ticking a group means updating each child of its fore map.
void CLayerSet::CPropertyHolder::Tick(const CMatrix2D& world, float alpha, int /*dirtyBits*/) {
    m_set->TickChildren(world, alpha);
}

void CLayerSet::CPropertyHolder::Draw(const CMatrix2D& world, float alpha, int dirtyBits) {
    m_set->DrawChildren(world, alpha, dirtyBits);
}

// ---- Construction and pages

CLayerSet::CLayerSet(std::shared_ptr<CDisplayContext> context, EKind kind)
    : m_context(std::move(context)), m_kind(kind) {
    if (kind == kGroup) {
        m_pages[0] = std::make_shared<CPropertyHolder>(this);
    } else {
        // Until content arrives the pages are bare objects, never null.
        m_pages[0] = std::make_shared<CDisplayObject>();
    }
}

void CLayerSet::SetContent(std::shared_ptr<ILayer> content) {
    if (m_kind != kContent || !content) {
        return;
    }
    // Both page slots and both content slots point at the one content and both indices go to 0, so
    // the layer starts unsplit; pending makes the next Commit mark it content-dirty.
    m_contents = {content, content};
    m_pages = {content, content};
    m_forePage = m_backPage = 0;
    m_pending = true;
}

void CLayerSet::SetWrapped(std::shared_ptr<IDisplayObject> wrapped) {
    if (m_kind != kWrapper || !wrapped) {
        return;
    }
    // Unlike SetContent, this does not set pending.
    m_pages = {wrapped, wrapped};
    m_forePage = m_backPage = 0;
}

void CLayerSet::CopyGroupFrom(const CLayerSet& other) {
    if (m_kind != kGroup || other.m_kind != kGroup) {
        return;
    }
    // Page 0 of a group is the holder built in the constructor; its properties come from the other
    // group's shown page.
    dynamic_cast<CDisplayObject&>(*m_pages[0]).CopyPropertiesFrom(other.GetForePage());
    // The map copy shares the child objects with `other`; only the entries are new.
    m_children[0] = other.GetForeChildren();
    m_intermediateMode = other.m_intermediateMode;
    m_intermediateMask = other.m_intermediateMask;
    m_groupAlpha = other.m_groupAlpha;
}

void CLayerSet::SplitPages() {
    // Direct edit never splits, so edits land on the shown page. Once split, later edits reuse the
    // back page until Commit.
    if (m_directEdit || m_forePage != m_backPage) {
        return;
    }
    const int other = 1 - m_forePage;
    // Example: with fore and back both 0, the fore page is deep-cloned into slot 1 and back
    // becomes 1; for a content layer the clone is also the back content.
    m_pages[size_t(other)] = m_pages[size_t(m_forePage)]->Clone(true);
    if (m_kind == kContent) {
        m_contents[size_t(other)] = std::dynamic_pointer_cast<ILayer>(m_pages[size_t(other)]);
    }
    m_backPage = other;
}

IDisplayObject& CLayerSet::GetEditPage() {
    SplitPages();
    // Marking pending here means the next Commit marks the shown page content-dirty, even if the
    // caller changes nothing.
    m_pending = true;
    return GetBackPage();
}

std::shared_ptr<ILayer> CLayerSet::GetForeContent() const {
    return m_kind == kContent ? m_contents[size_t(m_forePage)] : nullptr;
}

std::shared_ptr<ILayer> CLayerSet::GetEditContent() {
    // Null when the layer has no content yet, and then no split happens.
    if (m_kind != kContent || !m_contents[size_t(m_forePage)]) {
        return nullptr;
    }
    SplitPages();
    m_pending = true;
    return m_contents[size_t(m_backPage)];
}

// ---- Children

CLayerSet::CChildMap& CLayerSet::EditChildren() {
    // The first edit after a Commit copies the whole shown map into the other slot; the copy
    // shares the child objects, and later edits reuse it.
    if (!m_directEdit && m_foreMap == m_backMap) {
        const int other = 1 - m_foreMap;
        m_children[size_t(other)] = m_children[size_t(m_foreMap)];
        m_backMap = other;
    }
    m_pending = true;
    return m_children[size_t(m_backMap)];
}

std::shared_ptr<ILayer> CLayerSet::FindChild(std::string_view path) const {
    const SLayerPathStep step = SplitLayerPath(path);
    // Lookups read the back map, so they see children added or removed since the last Commit.
    const CChildMap& map = GetBackChildren();
    const auto found = map.find(step.name);
    if (found == map.end()) {
        return nullptr;
    }
    if (!step.hasRest) {
        return found->second;
    }
    // A path that passes through a content or wrapper layer ends here with null. Example: "a.b"
    // finds "a" and then asks it for "b".
    const CLayerSet* set = AsSet(found->second);
    return set ? set->FindChild(step.rest) : nullptr;
}

bool CLayerSet::SetChild(std::string_view path, std::shared_ptr<ILayer> layer) {
    const SLayerPathStep step = SplitLayerPath(path);
    // A true return means refused: non-groups and an empty first name (from "" or ".b") never take
    // children. A null `layer` means erase.
    if (m_kind != kGroup || step.name.empty()) {
        return true;
    }
    // A layer placed below itself would make every pass recurse for ever;
    // checked at every level before any inner group is made.
    const CLayerSet* inserted = AsSet(layer);
    // Example: placing group A inside A's own child B finds B below A, so the call is refused.
    if (inserted && SubtreeContains(*inserted, this)) {
        return true;
    }
    if (step.hasRest) {
        // FindChild reads the back map, so a group made by an earlier uncommitted call is reused
        // rather than made twice.
        std::shared_ptr<ILayer> inner = FindChild(step.name);
        if (!inner) {
            if (!layer) {
                return true;  // nothing to erase below a missing group
            }
            auto group = NewGroup();
            inner = group;
            EditChildren().emplace(std::string(step.name), inner);
            AddDirty(kDirtyAlpha);
        }
        CLayerSet* set = AsSet(inner);
        if (!set || set->GetKind() != kGroup) {
            return true;
        }
        return set->SetChild(step.rest, std::move(layer));
    }
    if (!layer) {
        // The check runs on the back map before EditChildren, so erasing a missing name neither
        // copies the map nor marks the layer pending.
        if (GetBackChildren().find(step.name) == GetBackChildren().end()) {
            return true;
        }
        CChildMap& map = EditChildren();
        // The name is looked up again in the map EditChildren returns, because that may be a fresh
        // copy, and an iterator from the earlier lookup would belong to the other map.
        map.erase(map.find(step.name));
    } else {
        // An existing child with that name is replaced together with its subtree.
        EditChildren()[std::string(step.name)] = std::move(layer);
    }
    AddDirty(kDirtyAlpha);
    return false;
}

// Writes the back map, and also the fore map when they are split, so the change shows without a
// Commit; no map is copied and pending is not set.
bool CLayerSet::SetChildNow(std::string_view path, std::shared_ptr<ILayer> layer) {
    const SLayerPathStep step = SplitLayerPath(path);
    if (m_kind != kGroup || step.name.empty()) {
        return true;
    }
    const CLayerSet* inserted = AsSet(layer);
    if (inserted && SubtreeContains(*inserted, this)) {
        return true;
    }
    // One shared map unless the children are split for a commit.
    auto forEachMap = [this](const auto& edit) {
        edit(m_children[size_t(m_backMap)]);
        if (m_foreMap != m_backMap) {
            edit(m_children[size_t(m_foreMap)]);
        }
    };
    if (step.hasRest) {
        std::shared_ptr<ILayer> inner = FindChild(step.name);
        if (!inner) {
            if (!layer) {
                return true;
            }
            inner = NewGroup();
            forEachMap([&](CChildMap& map) { map.emplace(std::string(step.name), inner); });
            AddDirty(kDirtyAlpha);
        }
        CLayerSet* set = AsSet(inner);
        if (!set || set->GetKind() != kGroup) {
            return true;
        }
        return set->SetChildNow(step.rest, std::move(layer));
    }
    if (!layer) {
        // The name is erased from whichever maps hold it; the call is refused only when neither
        // does.
        const bool inBack = GetBackChildren().find(step.name) != GetBackChildren().end();
        const bool inFore = GetForeChildren().find(step.name) != GetForeChildren().end();
        if (!inBack && !inFore) {
            return true;
        }
        forEachMap([&](CChildMap& map) {
            const auto found = map.find(step.name);
            if (found != map.end()) {
                map.erase(found);
            }
        });
    } else {
        // The lambda copies `layer` into each map, so when the maps are split both hold the one
        // object.
        forEachMap([&](CChildMap& map) { map[std::string(step.name)] = layer; });
    }
    AddDirty(kDirtyAlpha);
    return false;
}

// ---- Frame

bool CLayerSet::IsBusy(bool backPage) const {
    if (m_kind != kGroup) {
        return false;
    }
    // Only the map of the side asked for is walked, and any dirty child makes the group busy.
    for (const auto& entry : backPage ? GetBackChildren() : GetForeChildren()) {
        if (entry.second->GetDirty() != 0) {
            return true;
        }
        // A hidden subtree cannot change the picture until it is shown,
        // which makes the child itself dirty.
        const ILayer& child = *entry.second;
        if (!child.GetVisible() || child.GetXScale() <= 0 || child.GetYScale() <= 0) {
            continue;
        }
        const CLayerSet* set = AsSet(entry.second);
        // Only set children are searched deeper; for any other layer its own dirty bits decide.
        if (set && set->IsBusy(backPage)) {
            return true;
        }
    }
    return false;
}

void CLayerSet::Commit() {
    // Children commit first, walking the back map that is about to become the shown one.
    for (const auto& entry : GetBackChildren()) {
        if (CLayerSet* set = AsSet(entry.second)) {
            set->Commit();
        }
    }
    if (m_forePage != m_backPage) {
        // Example: with fore 0 and back 1, slot 0 is released and fore becomes 1, so the next
        // SplitPages clones into slot 0.
        m_pages[size_t(m_forePage)].reset();
        m_contents[size_t(m_forePage)].reset();
        m_forePage = m_backPage;
    }
    if (m_foreMap != m_backMap) {
        // The old shown map is emptied and the edited map becomes the shown one.
        m_children[size_t(m_foreMap)].clear();
        m_foreMap = m_backMap;
    }
    if (m_pending) {
        // Pending becomes a content-dirty mark on the new shown page, once per Commit.
        GetForePage().AddDirty(kDirtyContent);
        m_pending = false;
    }
}

void CLayerSet::Update(const CMatrix2D& parent, float parentAlpha) { GetForePage().Update(parent, parentAlpha); }

// The back flag comes from the parent's CBackPageScope and chooses which page draws.
void CLayerSet::Render(const CMatrix2D& parent, float parentAlpha) {
    (m_renderingBack ? GetBackPage() : GetForePage()).Render(parent, parentAlpha);
}

void CLayerSet::ClearDirty() {
    ForBothPages([](IDisplayObject& p) { p.ClearDirty(); });
    if (m_kind != kGroup) {
        return;
    }
    for (const auto& entry : GetForeChildren()) {
        entry.second->ClearDirty();
    }
    // When the maps are split the back map is cleared too, so a child that exists only in the
    // edited map keeps no dirty bits.
    if (m_backMap != m_foreMap) {
        for (const auto& entry : GetBackChildren()) {
            entry.second->ClearDirty();
        }
    }
}

void CLayerSet::TickChildren(const CMatrix2D& world, float alpha) {
    // Snapshot lists drawing order and this walks it backwards, so the last-drawn child is updated
    // first; it reads the fore map, not ShownChildren.
    const auto children = Snapshot(GetForeChildren());
    for (auto it = children.rbegin(); it != children.rend(); ++it) {
        (*it)->Update(world, alpha);
    }
}

void CLayerSet::DrawChildren(const CMatrix2D& world, float alpha, int dirtyBits) {
    // Mode 0 draws the children straight onto the current target; modes 1 and 2 go through an
    // intermediate picture.
    if (m_intermediateMode != 0) {
        DrawIntermediate(world, alpha, dirtyBits);
    } else {
        DrawChildrenDirect(world, alpha);
    }
}

void CLayerSet::DrawChildrenDirect(const CMatrix2D& world, float alpha) {
    for (const auto& child : Snapshot(ShownChildren())) {
        // Each child draws the same side as this set, fore or back, for the length of its Render.
        CBackPageScope scope(*child, m_renderingBack);
        child->Render(world, alpha);
    }
}

void CLayerSet::SetIntermediateRender(int mode) {
    // Out-of-range and unchanged modes are ignored. Dropping the surface and the layer makes the
    // next draw build them again with the new pixel kind.
    if (mode < 0 || mode > 2 || mode == m_intermediateMode) {
        return;
    }
    m_intermediateMode = mode;
    m_intermediateSurface.reset();
    m_intermediateLayer.reset();
    AddDirty(kDirtyContent);
}

// The intermediate picture covers the target from (0, 0) to the children's
// bounds, so the children keep the world matrices of the update pass (hit
// tests stay right) and their prepared copies stay valid frame to frame.
void CLayerSet::DrawIntermediate(const CMatrix2D& world, float alpha, int dirtyBits) {
    IGraphicsRenderer& renderer = m_context->GetRenderer();
    TRect<float> bounds{0, 0, 0, 0, 0, 0};
    for (const auto& entry : ShownChildren()) {
        entry.second->ExtendBounds(bounds, world, false);
    }
    const ISurface& target = renderer.GetTarget();
    // The !(x >= 0) form also rejects NaN edges, and negative right or bottom edges mean nothing
    // lies in the target.
    if (bounds.width <= 0 || bounds.height <= 0 || !(bounds.right >= 0) || !(bounds.bottom >= 0)) {
        return;
    }
    // One pixel beyond the last corner: bilinear edges spill into it.
    const int width = int(std::min<double>(std::floor(bounds.right) + 2, target.GetWidth()));
    const int height = int(std::min<double>(std::floor(bounds.bottom) + 2, target.GetHeight()));
    if (width <= 0 || height <= 0) {
        return;
    }
    // Mode 2 makes an opaque picture, mode 1 one with alpha.
    const int kind = m_intermediateMode == 2 ? ISurface::kPixelBits32Opaque : ISurface::kPixelBits32Alpha;
    // Without dirty bits or a busy child, the picture from the last frame is shown again
    // unchanged.
    bool redraw = dirtyBits != 0 || IsBusy(m_renderingBack);
    if (!m_intermediateSurface || m_intermediateSurface->GetWidth() != width ||
        m_intermediateSurface->GetHeight() != height || m_intermediateSurface->GetPixelBits() != kind) {
        m_intermediateSurface = renderer.CreateSurface();
        // Create returns true on failure; the surface is dropped, nothing is drawn for the group
        // this frame, and the next frame tries again.
        if (m_intermediateSurface->Create(width, height, kind, 1)) {
            m_intermediateSurface.reset();
            return;
        }
        // A new surface holds no picture yet, so it is always drawn into.
        redraw = true;
    }
    // The layer that shows the picture is made once and kept across frames.
    if (!m_intermediateLayer) {
        m_intermediateLayer = std::make_shared<CLayer>(m_context);
    }
    if (redraw) {
        {
            CTargetScope scope(*m_context, m_intermediateSurface);
            renderer.Clear();
            // Children draw into the picture at full alpha, and the group alpha is applied once
            // when the layer renders below, so overlapping children do not show through one
            // another.
            DrawChildrenDirect(world, 1.0f);
        }
        const IDisplayObject& holder = m_renderingBack ? GetBackPage() : GetForePage();
        // SetImage drops the layer's mask, so the mask has to be set after it; the mode and effect
        // settings come from the page being drawn.
        m_intermediateLayer->SetImage(m_intermediateSurface);
        m_intermediateLayer->SetLayerMode(holder.GetLayerMode());
        m_intermediateLayer->SetNegative(holder.GetNegative());
        m_intermediateLayer->SetGrayscale(holder.GetGrayscale());
        m_intermediateLayer->SetColourMultiply(holder.GetColourMultiply());
        m_intermediateLayer->SetMask(m_intermediateMask);
    }
    // The identity matrix fits because the picture already lies in target coordinates from (0, 0).
    // Clearing the layer's dirty bits right after keeps the changes made above from leaving dirty
    // state on it.
    m_intermediateLayer->Render(CMatrix2D(), alpha);
    m_intermediateLayer->ClearDirty();
}

// ---- ILayer forwarding

std::shared_ptr<ISurface> CLayerSet::GetImage() const {
    // Getters read the shown content and fall back to neutral values (pair (−1, 0), threshold 0,
    // no drag area) for groups, wrappers and empty holders; uncommitted edits on the back content
    // are not seen.
    const auto content = GetForeContent();
    return content ? content->GetImage() : nullptr;
}
std::shared_ptr<ISurface> CLayerSet::GetMask() const {
    const auto content = GetForeContent();
    return content ? content->GetMask() : nullptr;
}
uint32_t CLayerSet::GetColourKey() const {
    const auto content = GetForeContent();
    return content ? content->GetColourKey() : 0;
}
std::pair<int, int> CLayerSet::GetIntegerPair() const {
    const auto content = GetForeContent();
    return content ? content->GetIntegerPair() : std::pair<int, int>{-1, 0};
}
int CLayerSet::GetClickableThreshold() const {
    const auto content = GetForeContent();
    return content ? content->GetClickableThreshold() : 0;
}
bool CLayerSet::GetDraggable() const {
    const auto content = GetForeContent();
    return content && content->GetDraggable();
}
TRect<float> CLayerSet::GetDragArea() const {
    const auto content = GetForeContent();
    return content ? content->GetDragArea() : kNoDragArea;
}
const SLayerEventHandler* CLayerSet::GetEventHandler(int type) const {
    const auto content = GetForeContent();
    return content ? content->GetEventHandler(type) : nullptr;
}
bool CLayerSet::IsEventEnabled(int type) const {
    const auto content = GetForeContent();
    return content && content->IsEventEnabled(type);
}
void CLayerSet::SetImage(std::shared_ptr<ISurface> image) {
    ForBothContents([&image](ILayer& c) { c.SetImage(image); });
}
bool CLayerSet::SetMask(std::shared_ptr<ISurface> mask) {
    // Non-content kinds report failure. The call comes before `|| failed`, so every content gets
    // the mask even after one refuses, and any refusal makes the result true.
    bool failed = m_kind != kContent;
    ForBothContents([&mask, &failed](ILayer& c) { failed = c.SetMask(mask) || failed; });
    return failed;
}
void CLayerSet::SetColourKey(uint32_t key) {
    ForBothContents([key](ILayer& c) { c.SetColourKey(key); });
}
void CLayerSet::SetIntegerPair(std::pair<int, int> pair) {
    ForBothContents([pair](ILayer& c) { c.SetIntegerPair(pair); });
}
void CLayerSet::SetClickableThreshold(int threshold) {
    ForBothContents([threshold](ILayer& c) { c.SetClickableThreshold(threshold); });
}
void CLayerSet::SetDraggable(bool draggable) {
    ForBothContents([draggable](ILayer& c) { c.SetDraggable(draggable); });
}
void CLayerSet::SetDragArea(const TRect<float>& area) {
    ForBothContents([&area](ILayer& c) { c.SetDragArea(area); });
}
void CLayerSet::SetEventHandler(int type, SLayerEventHandler handler) {
    ForBothContents([type, &handler](ILayer& c) { c.SetEventHandler(type, handler); });
}
void CLayerSet::SetEventEnabled(int type, bool enabled) {
    ForBothContents([type, enabled](ILayer& c) { c.SetEventEnabled(type, enabled); });
}
void CLayerSet::BeginDrag() {
    // Dragging starts on the shown content only; a layer without content ignores the call.
    if (const auto content = GetForeContent()) {
        content->BeginDrag();
    }
}

}  // namespace korvane

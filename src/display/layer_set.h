// CLayerSet: a layer that is a group, a wrapper or a content holder, with fore and back pages.
#pragma once

#include <array>
#include <map>
#include <memory>
#include <string>
#include <string_view>

#include "display/display_context.h"
#include "display/display_object.h"
#include "display/image_layer.h"
#include "display/layer.h"

namespace korvane {

// Two pages: the fore page is drawn, edits go to the back page, and Commit
// makes the back page the fore page. Groups keep their children in two
// ordered maps the same way (copy on write). Children are drawn in
// ascending byte order of their names (later names on top: "9" above "10")
// and updated in descending order (topmost first).
class CLayerSet : public virtual ILayer {
public:
    enum EKind : int { kGroup = 0, kWrapper = 1, kContent = 2 };
    using CChildMap = std::map<std::string, std::shared_ptr<ILayer>, std::less<>>;

    // The page object of a group: its own display properties; drawing it
    // draws the set's children with its world matrix and alpha.
    class CPropertyHolder final : public CDisplayObject {
    public:
        explicit CPropertyHolder(CLayerSet* set) : m_set(set) {}
        std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
        void ExtendBounds(TRect<float>& bounds, const CMatrix2D& matrix, bool matrixIsFinal) const override;
        void CollectOutline(std::vector<COutline>& outlines, const CMatrix2D& matrix,
                            bool matrixIsFinal) const override;

    protected:
        void Tick(const CMatrix2D& world, float alpha, int dirtyBits) override;
        void Draw(const CMatrix2D& world, float alpha, int dirtyBits) override;

    private:
        CLayerSet* m_set;  // the owner; holders live only in its pages
    };

    CLayerSet(std::shared_ptr<CDisplayContext> context, EKind kind);
    ~CLayerSet() override = default;
    CLayerSet(const CLayerSet&) = delete;
    CLayerSet& operator=(const CLayerSet&) = delete;

    EKind GetKind() const { return m_kind; }
    const std::shared_ptr<CDisplayContext>& GetContext() const { return m_context; }
    // A new empty group of the same class (paths create inner groups).
    virtual std::shared_ptr<CLayerSet> NewGroup() const = 0;

    // ---- Pages
    IDisplayObject& GetForePage() const { return *m_pages[size_t(m_forePage)]; }
    IDisplayObject& GetBackPage() const { return *m_pages[size_t(m_backPage)]; }
    // The page tags edit: the back page, split from the fore page first
    // (a copy) unless it already is; the fore page with direct edit.
    IDisplayObject& GetEditPage();
    // Kind 2 only (null otherwise): the content of the fore page, and the
    // content tags edit (split like GetEditPage).
    std::shared_ptr<ILayer> GetForeContent() const;
    std::shared_ptr<ILayer> GetEditContent();
    // Kind 2: `content` becomes both pages (a new layer or a replaced image).
    void SetContent(std::shared_ptr<ILayer> content);
    bool HasPendingChanges() const { return m_pending; }
    bool IsSplit() const { return m_forePage != m_backPage || m_foreMap != m_backMap; }
    void SetDirectEdit(bool direct) { m_directEdit = direct; }
    bool GetDirectEdit() const { return m_directEdit; }

    // ---- Children (kind 0)
    const CChildMap& GetForeChildren() const { return m_children[size_t(m_foreMap)]; }
    const CChildMap& GetBackChildren() const { return m_children[size_t(m_backMap)]; }
    // Looks the dotted path up through the back maps; null when absent.
    std::shared_ptr<ILayer> FindChild(std::string_view path) const;
    // Inserts, replaces or (null layer) erases the layer at the dotted path,
    // creating missing inner groups. Returns true on failure: an empty name,
    // an inner name that is not a group, erasing a name that is absent, or
    // placing a layer inside its own subtree.
    bool SetChild(std::string_view path, std::shared_ptr<ILayer> layer);
    // As SetChild, but into the fore and the back children alike, so the
    // change shows in the next frame without a commit (a view the engine
    // opens over the picture). Missing inner groups are made the same way.
    bool SetChildNow(std::string_view path, std::shared_ptr<ILayer> layer);

    // ---- Frame
    // Whether the set or, for a group, any child of the chosen page's map
    // is dirty or busy; derived classes add their own reasons.
    virtual bool IsBusy(bool backPage) const;
    // Commits the children of the back map first, then makes the back
    // pages and map the fore ones.
    virtual void Commit();
    // While set, groups draw their back pages and back maps (the new
    // picture of a transition); passed down to the children drawn.
    void SetRenderingBackPage(bool back) { m_renderingBack = back; }
    bool GetRenderingBackPage() const { return m_renderingBack; }

    // ---- Intermediate picture of a group: 0 off, 1 with alpha, 2 opaque.
    void SetIntermediateRender(int mode);
    int GetIntermediateRender() const { return m_intermediateMode; }
    void SetIntermediateMask(std::shared_ptr<ISurface> mask) { m_intermediateMask = std::move(mask); }
    // The alpha the intermediate picture is drawn with, 0.0..1.0.
    void SetGroupAlpha(float alpha) { m_groupAlpha = alpha; }
    float GetGroupAlpha() const { return m_groupAlpha; }

    // ---- IDisplayObject: getters read the fore page; setters write the
    // fore page and, when split, the back page too (tweens use these).
    void Update(const CMatrix2D& parent, float parentAlpha) override;
    void Render(const CMatrix2D& parent, float parentAlpha) override;
    float GetLeft() const override { return GetForePage().GetLeft(); }
    float GetTop() const override { return GetForePage().GetTop(); }
    float GetRight() const override { return GetForePage().GetRight(); }
    float GetBottom() const override { return GetForePage().GetBottom(); }
    float GetWidth() const override { return GetForePage().GetWidth(); }
    float GetHeight() const override { return GetForePage().GetHeight(); }
    float GetAlpha() const override { return GetForePage().GetAlpha(); }
    float GetAnchorX() const override { return GetForePage().GetAnchorX(); }
    float GetAnchorY() const override { return GetForePage().GetAnchorY(); }
    float GetXScale() const override { return GetForePage().GetXScale(); }
    float GetYScale() const override { return GetForePage().GetYScale(); }
    float GetRotate() const override { return GetForePage().GetRotate(); }
    bool GetReverseX() const override { return GetForePage().GetReverseX(); }
    bool GetReverseY() const override { return GetForePage().GetReverseY(); }
    TRect<float> GetClip() const override { return GetForePage().GetClip(); }
    int GetLayerMode() const override { return GetForePage().GetLayerMode(); }
    bool GetNegative() const override { return GetForePage().GetNegative(); }
    bool GetGrayscale() const override { return GetForePage().GetGrayscale(); }
    uint32_t GetColourMultiply() const override { return GetForePage().GetColourMultiply(); }
    bool GetVisible() const override { return GetForePage().GetVisible(); }
    int GetDirty() const override { return GetForePage().GetDirty(); }
    void SetLeft(float v) override { ForBothPages([v](IDisplayObject& p) { p.SetLeft(v); }); }
    void SetTop(float v) override { ForBothPages([v](IDisplayObject& p) { p.SetTop(v); }); }
    void SetAlpha(float v) override { ForBothPages([v](IDisplayObject& p) { p.SetAlpha(v); }); }
    void SetAnchorX(float v) override { ForBothPages([v](IDisplayObject& p) { p.SetAnchorX(v); }); }
    void SetAnchorY(float v) override { ForBothPages([v](IDisplayObject& p) { p.SetAnchorY(v); }); }
    void SetXScale(float v) override { ForBothPages([v](IDisplayObject& p) { p.SetXScale(v); }); }
    void SetYScale(float v) override { ForBothPages([v](IDisplayObject& p) { p.SetYScale(v); }); }
    void SetRotate(float v) override { ForBothPages([v](IDisplayObject& p) { p.SetRotate(v); }); }
    void SetReverseX(bool v) override { ForBothPages([v](IDisplayObject& p) { p.SetReverseX(v); }); }
    void SetReverseY(bool v) override { ForBothPages([v](IDisplayObject& p) { p.SetReverseY(v); }); }
    void SetClip(const TRect<float>& v) override { ForBothPages([&v](IDisplayObject& p) { p.SetClip(v); }); }
    void SetLayerMode(int v) override { ForBothPages([v](IDisplayObject& p) { p.SetLayerMode(v); }); }
    void SetNegative(bool v) override { ForBothPages([v](IDisplayObject& p) { p.SetNegative(v); }); }
    void SetGrayscale(bool v) override { ForBothPages([v](IDisplayObject& p) { p.SetGrayscale(v); }); }
    void SetColourMultiply(uint32_t v) override {
        ForBothPages([v](IDisplayObject& p) { p.SetColourMultiply(v); });
    }
    void SetVisible(bool v) override { ForBothPages([v](IDisplayObject& p) { p.SetVisible(v); }); }
    void AddDirty(int bits) override { ForBothPages([bits](IDisplayObject& p) { p.AddDirty(bits); }); }
    void ExtendBounds(TRect<float>& bounds, const CMatrix2D& matrix, bool matrixIsFinal) const override {
        GetForePage().ExtendBounds(bounds, matrix, matrixIsFinal);
    }
    void CollectOutline(std::vector<COutline>& outlines, const CMatrix2D& matrix, bool matrixIsFinal) const override {
        GetForePage().CollectOutline(outlines, matrix, matrixIsFinal);
    }
    void ClearDirty() override;

    // ---- ILayer: kind 2 reads the fore content and writes both contents;
    // groups and wrappers have no image and ignore these setters.
    std::shared_ptr<ISurface> GetImage() const override;
    std::shared_ptr<ISurface> GetMask() const override;
    uint32_t GetColourKey() const override;
    std::pair<int, int> GetIntegerPair() const override;
    int GetClickableThreshold() const override;
    bool GetDraggable() const override;
    TRect<float> GetDragArea() const override;
    const SLayerEventHandler* GetEventHandler(int type) const override;
    bool IsEventEnabled(int type) const override;
    void SetImage(std::shared_ptr<ISurface> image) override;
    bool SetMask(std::shared_ptr<ISurface> mask) override;
    void SetColourKey(uint32_t key) override;
    void SetIntegerPair(std::pair<int, int> pair) override;
    void SetClickableThreshold(int threshold) override;
    void SetDraggable(bool draggable) override;
    void SetDragArea(const TRect<float>& area) override;
    void SetEventHandler(int type, SLayerEventHandler handler) override;
    void SetEventEnabled(int type, bool enabled) override;
    void BeginDrag() override;

protected:
    // Kind 1: `wrapped` becomes both pages.
    void SetWrapped(std::shared_ptr<IDisplayObject> wrapped);
    void CopyGroupFrom(const CLayerSet& other);

private:
    friend class CPropertyHolder;

    template <typename F>
    void ForBothPages(F f) {
        f(*m_pages[size_t(m_forePage)]);
        if (m_backPage != m_forePage) {
            f(*m_pages[size_t(m_backPage)]);
        }
    }
    template <typename F>
    void ForBothContents(F f) {
        if (m_kind != kContent) {
            return;
        }
        f(*m_contents[size_t(m_forePage)]);
        if (m_backPage != m_forePage) {
            f(*m_contents[size_t(m_backPage)]);
        }
    }
    void SplitPages();
    CChildMap& EditChildren();
    const CChildMap& ShownChildren() const { return m_renderingBack ? GetBackChildren() : GetForeChildren(); }
    void TickChildren(const CMatrix2D& world, float alpha);
    void DrawChildren(const CMatrix2D& world, float alpha, int dirtyBits);
    void DrawChildrenDirect(const CMatrix2D& world, float alpha);
    void DrawIntermediate(const CMatrix2D& world, float alpha, int dirtyBits);

    std::shared_ptr<CDisplayContext> m_context;
    EKind m_kind;
    std::array<std::shared_ptr<IDisplayObject>, 2> m_pages;
    std::array<std::shared_ptr<ILayer>, 2> m_contents;
    std::array<CChildMap, 2> m_children;
    int m_forePage = 0;
    int m_backPage = 0;
    int m_foreMap = 0;
    int m_backMap = 0;
    int m_intermediateMode = 0;
    std::shared_ptr<CLayer> m_intermediateLayer;
    std::shared_ptr<ISurface> m_intermediateSurface;
    std::shared_ptr<ISurface> m_intermediateMask;
    float m_groupAlpha = 1;
    bool m_pending = false;
    bool m_renderingBack = false;
    bool m_directEdit = false;
};

}  // namespace korvane

// CBackLog: the pages already read, kept as their text tags and replayed on demand.
#pragma once

#include <cstddef>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "base/rect.h"
#include "display/display_context.h"
#include "display/display_object.h"
#include "save/serializable.h"
#include "script/script_block.h"
#include "text/linkable_text_layer.h"
#include "text/text_style.h"

namespace korvane {

// No page image is stored: a page is its recorded text tags, the font
// stack at its end and an annotation, and it is drawn by replaying the tags
// into a message layer. Two views: page mode shows one page at a time in a
// message layer (the reading state's backlog mode); layer mode makes the
// backlog itself a display object showing every page stacked vertically,
// with only the pages in view rendered.
class CBackLog : public CDisplayObject, public ISerializable {
public:
    using CTweenList = CTextLayer::CTweenList;
    using CFontStack = std::vector<STextStyle>;
    using CRecord = std::vector<CScriptBlock>;
    // A new empty layer drawn like the template layer (layer mode).
    using CLayerFactory = std::function<std::shared_ptr<CLinkableTextLayer>()>;
    // Plays a voice tag of a page again (a click on its text).
    using CVoiceAction = std::function<void(const CScriptBlock& voice)>;
    // The game picture in stage coordinates (layer mode's view).
    using CViewArea = std::function<TRect<float>()>;
    // The stage's display context: its pointer drags the view (layer mode).
    using CContextSource = std::function<std::shared_ptr<CDisplayContext>()>;

    // One kept page. Its height is bottom − top.
    class CPage : public ISerializable {
    public:
        float left = 0;
        float top = 0;
        float right = 0;
        float bottom = 0;
        std::string annotation;
        float offset = 0;        // layer mode: top of the page inside the backlog
        TRect<float> view;       // layer mode: the rectangle moved down by the offset
        std::shared_ptr<CLinkableTextLayer> layer;  // layer mode, while displayed

        float Height() const { return bottom - top; }
        // Fields 0 to 3 the rectangle (32-bit floats), 4 the annotation.
        void Serialize(CSerializer& serializer) const override;
        void Deserialize(CSerializer& serializer) override;
    };

    // More pages than this: the oldest goes before a new one is written,
    // so at most kMaxPages + 1 are kept.
    static constexpr size_t kMaxPages = 100;
    // The four tween lists by name, in save order.
    static constexpr const char* kTweenListNames[4] = {"backlog_down_in", "backlog_down_out", "backlog_up_in",
                                                       "backlog_up_out"};

    explicit CBackLog(CLayerFactory factory);
    ~CBackLog() override;
    CBackLog(const CBackLog&) = delete;
    CBackLog& operator=(const CBackLog&) = delete;

    void SetVoiceAction(CVoiceAction action) { m_voiceAction = std::move(action); }
    void SetViewArea(CViewArea area) { m_viewArea = std::move(area); }
    void SetContextSource(CContextSource source) { m_context = std::move(source); }
    // A larger limit for measurements; the engine keeps kMaxPages.
    void SetPageLimit(size_t limit) { m_pageLimit = limit; }

    // Writes a page at "rp": not when the record prints nothing. Without
    // `includeFont` the record's "fontinit", "font" and "/font" are left
    // out. `messageLayer` gives the page rectangle (its screen bounds).
    void AddPage(const CFontStack& fontStack, const CRecord& record, bool includeFont, std::string annotation,
                 const IDisplayObject& messageLayer);
    // Replays a record into `layer`; with `topReset` every style's text
    // top is 0 (layer mode places the page by its offset).
    void RenderPage(const CRecord& record, const CFontStack& fontStack, bool topReset, CLinkableTextLayer& layer);
    // Drops every page unless the backlog is displayed; true when it did.
    bool Clear();

    // Page mode. OpenPages: true when there is nothing to show.
    bool OpenPages(std::shared_ptr<CLinkableTextLayer> layer);
    // True when the view should close (newer past the newest page).
    bool TurnPage(bool older, bool newer);
    // Both modes.
    void CloseView();
    // Layer mode: true when there is nothing to show.
    bool OpenLayerView();

    size_t PageCount() const { return m_pages.size(); }
    const CPage& Page(size_t index) const { return m_pages[index]; }
    const CRecord& Record(size_t index) const { return m_records[index]; }
    const CFontStack& FontStack(size_t index) const { return m_fontStacks[index]; }
    int DisplayedMin() const { return m_displayedMin; }
    int DisplayedMax() const { return m_displayedMax; }
    float ScrollMax() const { return m_scrollMax; }
    bool IsDisplayed() const { return m_displayedMin != -1; }
    // Layer mode: the left button went down on a shown page and is held.
    bool IsDragging() const { return m_dragging; }
    const std::shared_ptr<CLinkableTextLayer>& ViewLayer() const { return m_viewLayer; }

    float marginTop = 0;
    float marginMiddle = 0;
    float marginBottom = 0;
    std::map<std::string, CTweenList> tweenLists;

    // Field 7 the pages, 1 the font stacks (each style in its one-line
    // text form), 2 the records, 3 to 6 the tween lists. Reading keeps the
    // newest pages up to the limit and changes nothing on a damaged payload.
    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;

    float GetWidth() const override;
    float GetHeight() const override { return m_contentHeight; }
    int GetDirty() const override;
    void ClearDirty() override;

protected:
    // Layer mode: keeps the rendered pages in step with the view.
    void Tick(const CMatrix2D& world, float alpha, int dirtyBits) override;
    void Draw(const CMatrix2D& world, float alpha, int dirtyBits) override;

private:
    void DropOldest();
    void ShowPage(int index, const char* leaveList, const char* appearList);
    // Layer mode helpers.
    void PlacePages();
    void RenderIntoView(int index);
    void ReleasePage(int index);
    bool MeetsView(int index, const TRect<float>& view) const;
    TRect<float> ViewInBacklog() const;
    // Dragging a shown page moves the view between the newest page at the
    // bottom (the scroll maximum) and the oldest at the top (0). A press
    // on a voice line also plays it: a click is the press.
    void FollowDrag();
    bool IsOverShownPage(TPoint<float> cursorInWindow) const;

    CLayerFactory m_factory;
    CVoiceAction m_voiceAction;
    CViewArea m_viewArea;
    CContextSource m_context;
    size_t m_pageLimit = kMaxPages;
    std::deque<CPage> m_pages;
    std::deque<CFontStack> m_fontStacks;
    std::deque<CRecord> m_records;
    int m_displayedMin = -1;
    int m_displayedMax = -1;
    float m_scrollMax = 0;
    float m_contentHeight = 0;
    bool m_layerMode = false;
    bool m_dragging = false;
    float m_dragStartCursorY = 0;
    float m_dragStartTop = 0;
    std::shared_ptr<CLinkableTextLayer> m_viewLayer;
};

}  // namespace korvane

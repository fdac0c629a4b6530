// CLinkableTextLayer: a message layer whose text runs can be clicked as links.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <utility>
#include <vector>

#include "text/text_layer.h"

namespace korvane {

// Characters printed between BeginLink and EndLink form one link. Each of
// them carries an invisible highlight over its cell; resting the pointer
// on any of them makes the whole link pulse, and a click runs the link's
// action once and disarms every link of the layer until EnableLinks.
class CLinkableTextLayer : public CTextLayer {
public:
    using CAction = std::function<void()>;

    class COneLink;

    // A character that may belong to a link. Without a highlight (made
    // while no link was open) every link operation leaves it alone.
    class CLinkableOneChar : public COneChar {
    public:
        CLinkableOneChar(std::shared_ptr<CDisplayContext> context, const SGlyphImage& glyph, int sequenceNumber);
        uint8_t clicked = 0;  // set by a click on the highlight, cleared when read
        uint8_t hovered = 0;  // the pointer is over the highlight
        std::shared_ptr<CLayer> highlight;
        int hoverTween = 0;  // id in the layer's tween table; 0: none
        CTweenTable* tweens = nullptr;
        // The pointer reaches the highlight even while the engine blocks
        // layer input (the backlog's own pages).
        bool* inputExempt = nullptr;

        void EnableLink();
        void DisableLink();
        void StartHover();
        void EndHover();
        void OnClick() { clicked = 1; }
        void OnRollOver() { hovered = 1; }
        void OnRollOut() { hovered = 0; }
        bool IsLinkEnabled() const { return m_enabled; }
        int GetDirty() const override;
        void ClearDirty() override;

    protected:
        // The glyph, then its highlight (drawn above it).
        void Tick(const CMatrix2D& world, float worldAlpha, int dirtyBits) override;
        void Draw(const CMatrix2D& world, float worldAlpha, int dirtyBits) override;

    private:
        std::shared_ptr<CDisplayContext> m_context;
        bool m_enabled = false;
        bool m_wasOver = false;
    };

    class COneLink {
    public:
        COneLink(CLinkableTextLayer* owner, CAction linkAction) : layer(owner), action(std::move(linkAction)) {}
        virtual ~COneLink() = default;
        // Once per frame: a click runs the action; hovering lights every character.
        virtual void Update();

        std::vector<CLinkableOneChar*> chars;  // owned by the layer's lines
        CLinkableTextLayer* layer;
        CAction action;
        uint8_t hovered = 0;
    };

    CLinkableTextLayer(std::shared_ptr<CDisplayContext> context, std::shared_ptr<IGlyphSource> font, int charset,
                       const STextStyle& style);
    ~CLinkableTextLayer() override;

    bool AddBlock(std::shared_ptr<COneBlock> block) override;
    void ClearPage(const CTweenList& leave) override;
    std::shared_ptr<COneChar> CreateChar(uint16_t code, bool ruby) override;
    void ComputePositions() override;

    bool GetLinkFlag() const { return m_linkFlag; }
    void SetLinkFlag(bool flag) { m_linkFlag = flag; }
    // Opens a link (closing an open one first); characters made from now
    // on belong to it.
    void BeginLink(CAction action);
    void EndLink() { m_linkOpen = false; }
    void EnableLinks();
    void DisableLinks();
    bool IsLinkOpen() const { return m_linkOpen; }
    const std::vector<std::shared_ptr<COneLink>>& GetLinks() const { return m_links; }
    // Links of this layer take the pointer even while layer input is blocked.
    void SetInputExempt(bool exempt) { m_inputExempt = exempt; }

protected:
    void Tick(const CMatrix2D& world, float alpha, int dirtyBits) override;
    std::shared_ptr<COneChar> NewChar(const SGlyphImage& glyph, int sequence) override;

private:
    // One opaque white surface per highlight size, shared by the characters.
    std::shared_ptr<ISurface> WhiteSurface(int width, int height);

    bool m_linkFlag = true;
    std::vector<std::shared_ptr<COneLink>> m_links;
    bool m_linkOpen = false;
    bool m_inputExempt = false;
    int m_addDepth = 0;  // AddBlock calls itself for carried blocks
    std::map<std::pair<int, int>, std::shared_ptr<ISurface>> m_whiteSurfaces;
};

}  // namespace korvane

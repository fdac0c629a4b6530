// CLinkableTextLayer: link characters with highlights, the hover pulse and the per-frame link update.
#include "text/linkable_text_layer.h"

#include <cmath>

#include "display/tween.h"
#include "display/tween_table.h"

namespace korvane {

namespace {

// The pulse's alpha runs from 0 up to this value over kHoverMs. It then reverses and comes back.
constexpr float kHoverAlpha = 0.5f;  // the pulse's brightest alpha
constexpr int kHoverMs = 500;        // one way of the pulse

}  // namespace

// ---- CLinkableOneChar

CLinkableTextLayer::CLinkableOneChar::CLinkableOneChar(std::shared_ptr<CDisplayContext> context,
                                                       const SGlyphImage& glyph, int sequenceNumber)
    : COneChar(context, glyph, sequenceNumber), m_context(std::move(context)) {}

// Characters made outside a link have no highlight and stay disabled.
void CLinkableTextLayer::CLinkableOneChar::EnableLink() {
    if (highlight) m_enabled = true;
}

// The click and hover flags are cleared even for characters without a highlight. The flags on the
// highlight, the alpha and m_enabled change only when a highlight exists.
void CLinkableTextLayer::CLinkableOneChar::DisableLink() {
    clicked = 0;
    hovered = 0;
    if (tweens && hoverTween != 0) tweens->Stop(hoverTween);  // leaves the alpha where it is
    hoverTween = 0;
    if (!highlight) return;
    highlight->SetAlpha(0);
    m_enabled = false;
    m_wasOver = false;
}

// Any running pulse is stopped first, so each rollover starts a single new pulse from alpha 0.
void CLinkableTextLayer::CLinkableOneChar::StartHover() {
    if (tweens && hoverTween != 0) tweens->Stop(hoverTween);
    hoverTween = 0;
    if (!highlight || !tweens) return;
    std::shared_ptr<CLayer> target = highlight;
    // The lambda holds its own shared_ptr to the highlight, so the tween can still set alpha after
    // the character has dropped the highlight.
    auto tween = std::make_unique<TTween<float>>([target](float v) { target->SetAlpha(v); }, 0.0, kHoverAlpha,
                                                 kHoverMs);
    tween->SetYoyoCount(TTween<float>::kForever);
    hoverTween = tweens->Register(std::move(tween));
}

void CLinkableTextLayer::CLinkableOneChar::EndHover() {
    // If the tween table no longer holds the tween, nothing happens and hoverTween keeps its id.
    if (!tweens || hoverTween == 0) return;
    // The pulse runs back to 0 and ends there: one more reversal while it
    // rises, none while it falls.
    if (auto* tween = dynamic_cast<TTween<float>*>(tweens->Find(hoverTween))) {
        tween->SetYoyoCount(tween->GetYoyoPhase() == 0 ? 1 : 0);
    }
}

// The highlight's bits are merged in, so a frame where only the pulse alpha changes still counts
// as dirty.
int CLinkableTextLayer::CLinkableOneChar::GetDirty() const {
    return COneChar::GetDirty() | (highlight ? highlight->GetDirty() : 0);
}

void CLinkableTextLayer::CLinkableOneChar::ClearDirty() {
    COneChar::ClearDirty();
    if (highlight) highlight->ClearDirty();
}

// The highlight is updated before the hit test so that it tests against this frame's transform.
void CLinkableTextLayer::CLinkableOneChar::Tick(const CMatrix2D& world, float worldAlpha, int dirtyBits) {
    COneChar::Tick(world, worldAlpha, dirtyBits);
    if (!highlight) return;
    highlight->Update(world, worldAlpha);
    const IPointerState* pointer = m_context->GetPointerState();
    if (!m_enabled || !pointer) return;
    // While layer input is blocked and this layer is not exempt, the character rolls out once and
    // stops reacting. A link therefore does not stay lit under a modal block.
    if (pointer->IsInputIgnored() && !(inputExempt && *inputExempt)) {
        if (m_wasOver) OnRollOut();
        m_wasOver = false;
        return;
    }
    const bool over = highlight->HitTest();
    // A click counts only over the highlight. It stays in clicked until COneLink::Update reads it
    // and clears it.
    if (over && pointer->IsLeftClicked()) OnClick();
    if (over && !m_wasOver) {
        OnRollOver();
    } else if (!over && m_wasOver) {
        OnRollOut();
    }
    m_wasOver = over;
}

void CLinkableTextLayer::CLinkableOneChar::Draw(const CMatrix2D& world, float worldAlpha, int dirtyBits) {
    COneChar::Draw(world, worldAlpha, dirtyBits);
    if (highlight) highlight->Render(world, worldAlpha);
}

// ---- COneLink

void CLinkableTextLayer::COneLink::Update() {
    // The flags are ORed over all the link's characters, so resting on any one of them counts for
    // the whole link. Clearing clicked on every character makes one click run the action once.
    bool hoveredNow = false;
    bool clickedNow = false;
    for (CLinkableOneChar* c : chars) {
        hoveredNow = hoveredNow || c->hovered != 0;
        clickedNow = clickedNow || c->clicked != 0;
        c->clicked = 0;
    }
    if (clickedNow) {
        // Every link is disarmed before the action runs. DisableLink also stops each pulse and
        // zeroes every hovered flag. Update returns right after the action, because the action may
        // clear the page, and the link with it.
        layer->DisableLinks();
        hovered = 0;
        if (action) action();
        return;
    }
    // The pulse starts or ends only when the link as a whole changes state. Moving the pointer
    // between two characters of the same link within a frame keeps hoveredNow true, so the pulse
    // is not restarted.
    if (!hovered && hoveredNow) {
        for (CLinkableOneChar* c : chars) c->StartHover();
        hovered = 1;
    } else if (hovered && !hoveredNow) {
        for (CLinkableOneChar* c : chars) c->EndHover();
        hovered = 0;
    }
}

// ---- CLinkableTextLayer

CLinkableTextLayer::CLinkableTextLayer(std::shared_ptr<CDisplayContext> context, std::shared_ptr<IGlyphSource> font,
                                       int charset, const STextStyle& style)
    : CTextLayer(std::move(context), std::move(font), charset, style) {}

CLinkableTextLayer::~CLinkableTextLayer() {
    // Endless hover pulses would outlive the page otherwise.
    DisableLinks();
}

std::shared_ptr<CTextLayer::COneChar> CLinkableTextLayer::NewChar(const SGlyphImage& glyph, int sequence) {
    return std::make_shared<CLinkableOneChar>(GetContext(), glyph, sequence);
}

// Highlights of the same width and height share one white surface. A failed creation leaves a null
// entry in the map, so a later request for that size tries again.
std::shared_ptr<ISurface> CLinkableTextLayer::WhiteSurface(int width, int height) {
    std::shared_ptr<ISurface>& surface = m_whiteSurfaces[{width, height}];
    if (!surface) {
        surface = GetContext()->GetRenderer().CreateSurface();
        // A nonzero result from Create counts as failure here.
        if (!surface || surface->Create(width, height, ISurface::kPixelBits32Alpha, 0)) {
            surface.reset();
            return nullptr;
        }
        surface->Fill(0xFFFFFFFFu);
    }
    return surface;
}

std::shared_ptr<CTextLayer::COneChar> CLinkableTextLayer::CreateChar(uint16_t code, bool ruby) {
    std::shared_ptr<COneChar> made = CTextLayer::CreateChar(code, ruby);
    if (!m_linkOpen) return made;
    // The static_cast holds because this layer's NewChar makes only CLinkableOneChar objects.
    auto* c = static_cast<CLinkableOneChar*>(made.get());
    const STextStyle& style = GetStyle();
    const int width = int(std::ceil(c->advance));
    // The highlight covers the whole cell, not just the glyph. For example, size 24 with
    // spaceMiddle 2 and spaceBottom 4 gives a body cell 30 pixels tall.
    const float cell = ruby ? float(style.rubySize) + style.spaceTop
                            : float(style.size) + style.spaceMiddle + style.spaceBottom;
    const int height = int(std::ceil(cell));
    // The tween table and the exemption flag are set even when no highlight follows, because
    // DisableLink and StartHover check these pointers.
    c->tweens = &Tweens();
    c->inputExempt = &m_inputExempt;
    if (width <= 0 || height <= 0) return made;
    std::shared_ptr<ISurface> white = WhiteSurface(width, height);
    if (!white) return made;
    c->highlight = std::make_shared<CLayer>(GetContext());
    c->highlight->SetImage(std::move(white));
    c->highlight->SetLeft(0);
    // The highlight is moved up by the space above the glyph, so it starts at the cell's top.
    c->highlight->SetTop(ruby ? -style.spaceTop : -style.spaceMiddle);
    c->highlight->SetAlpha(0);
    // With additive mode, alpha 0 leaves the glyph unchanged, and the pulse adds up to
    // half-strength white over it.
    c->highlight->SetLayerMode(kModeAdd);
    c->EnableLink();
    return made;
}

bool CLinkableTextLayer::AddBlock(std::shared_ptr<COneBlock> block) {
    // Carried blocks come back through here; only the incoming block of
    // the outermost call joins the link.
    std::shared_ptr<COneBlock> added = block;
    // The depth counter tells the outer call apart from the nested calls CTextLayer::AddBlock
    // makes for carried blocks. Only at depth 0 are the incoming block's characters added to the
    // open link.
    ++m_addDepth;
    const bool overflow = CTextLayer::AddBlock(std::move(block));
    --m_addDepth;
    // A block that overflowed was not placed, so its characters never join a link.
    if (overflow || !m_linkOpen || m_addDepth != 0 || m_links.empty()) return overflow;
    COneLink& link = *m_links.back();
    for (const auto& c : added->chars) link.chars.push_back(static_cast<CLinkableOneChar*>(c.get()));
    for (const auto& c : added->rubyChars) link.chars.push_back(static_cast<CLinkableOneChar*>(c.get()));
    return overflow;
}

void CLinkableTextLayer::ClearPage(const CTweenList& leave) {
    // Links hold raw pointers into the lines' characters. They must be disarmed while those
    // characters still exist, before the base clears the page, and the links dropped afterwards.
    DisableLinks();
    CTextLayer::ClearPage(leave);
    m_links.clear();
    m_linkOpen = false;
}

void CLinkableTextLayer::ComputePositions() {
    // Laying out the text closes any open link, so later characters cannot join it.
    if (m_linkOpen) EndLink();
    CTextLayer::ComputePositions();
}

void CLinkableTextLayer::BeginLink(CAction action) {
    if (m_linkOpen) EndLink();
    m_links.push_back(std::make_shared<COneLink>(this, std::move(action)));
    m_linkOpen = true;
}

void CLinkableTextLayer::EnableLinks() {
    for (const auto& link : m_links) {
        for (CLinkableOneChar* c : link->chars) c->EnableLink();
    }
}

void CLinkableTextLayer::DisableLinks() {
    for (const auto& link : m_links) {
        for (CLinkableOneChar* c : link->chars) c->DisableLink();
    }
}

// The base ticks the characters first, which sets their hovered and clicked flags. The links then
// read those flags in the same frame.
void CLinkableTextLayer::Tick(const CMatrix2D& world, float alpha, int dirtyBits) {
    CTextLayer::Tick(world, alpha, dirtyBits);
    // A copy: an action may clear the page (and the list) while it runs.
    const std::vector<std::shared_ptr<COneLink>> links = m_links;
    for (const auto& link : links) link->Update();
}

}  // namespace korvane

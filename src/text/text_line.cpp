// The lines, blocks and characters of a message layer.
#include <algorithm>

#include "text/text_layer.h"

namespace korvane {

namespace {

// ORs together the dirty bits of every object in the list, so a container reports a change in any
// child; an empty list gives 0.
template <typename List>
int DirtyOf(const List& objects) {
    int dirty = 0;
    for (const auto& object : objects) {
        dirty |= object->GetDirty();
    }
    return dirty;
}

// Clears each object's dirty bits. The ClearDirty methods below call it on the same lists their
// GetDirty reads, so a clear reaches every source of bits.
template <typename List>
void ClearDirtyOf(const List& objects) {
    for (const auto& object : objects) {
        object->ClearDirty();
    }
}

// Draws an attached glyph at `at` inside its owner.
void RenderGlyphAt(IDisplayObject& glyph, const CMatrix2D& world, TPoint<float> at, float alpha, bool draw) {
    // Works on a copy, so the caller's world matrix is left unchanged; the glyph is then offset by
    // `at` within its owner.
    CMatrix2D matrix = world;
    matrix.Translate(at.x, at.y);
    // `draw` picks Render for the Draw pass and Update for the Tick pass, so both passes place the
    // glyph the same way.
    if (draw) {
        glyph.Render(matrix, alpha);
    } else {
        glyph.Update(matrix, alpha);
    }
}

}  // namespace

// ---- COneChar

CTextLayer::COneChar::COneChar(std::shared_ptr<CDisplayContext> context, const SGlyphImage& glyph, int sequenceNumber)
    : CLayer(std::move(context)),
      sequence(sequenceNumber),
      m_hasSurface(glyph.HasPixels()),
      m_glyphWidth(std::max(0.0f, glyph.rect.width)),
      m_glyphHeight(std::max(0.0f, glyph.rect.height)) {
    // A glyph without pixels gets no image or clip, but it keeps its clamped size, so it still
    // takes space and has a centred anchor.
    if (m_hasSurface) {
        SetImage(glyph.surface);
        SetClip(glyph.rect);
    }
    // Anchored at the centre so that scale and rotation act about the character's middle; a 24×24
    // glyph anchors at (12, 12).
    SetAnchorX(m_glyphWidth * 0.5f);
    SetAnchorY(m_glyphHeight * 0.5f);
    SetVisible(false);
}

// m_shown keeps the requested state apart from visibility, so a character hidden only by the style
// (styleVisible false) still counts as shown.
void CTextLayer::COneChar::SetShown(bool shown, bool styleVisible) {
    m_shown = shown;
    SetVisible(shown && styleVisible);
}

void CTextLayer::COneChar::ApplyPlacement() {
    SetLeft(x);
    SetTop(y);
    SetAlpha(alpha);
    SetXScale(xScale);
    SetYScale(yScale);
    SetRotate(rotation);
    SetAnchorX(m_glyphWidth * 0.5f);
    SetAnchorY(m_glyphHeight * 0.5f);
}

// ---- COneBlock

void CTextLayer::COneBlock::ApplyPlacement() {
    SetLeft(x);
    SetTop(y);
    SetAlpha(entireAlpha);
    SetXScale(entireXScale);
    SetYScale(entireYScale);
    SetRotate(entireRotation);
    for (const auto& c : chars) {
        c->ApplyPlacement();
    }
    for (const auto& c : rubyChars) {
        c->ApplyPlacement();
    }
}

// `below` puts the glyph at the block's bottom-left (0, height), otherwise at its top-right
// (width, 0); a 48×24 block gives (0, 24) or (48, 0). The size is read now, so a later size change
// does not move the glyph.
void CTextLayer::COneBlock::SetGlyph(std::shared_ptr<IDisplayObject> object, bool below) {
    glyph = std::move(object);
    glyphAt = below ? TPoint<float>{0, height} : TPoint<float>{width, 0};
    AddDirty(kDirtyContent);
}

int CTextLayer::COneBlock::FirstSequence() const { return chars.empty() ? 0 : chars.front()->sequence; }

// Ruby characters, when there are any, supply the last sequence number; a block with no characters
// gives 0.
int CTextLayer::COneBlock::LastSequence() const {
    if (!rubyChars.empty()) {
        return rubyChars.back()->sequence;
    }
    return chars.empty() ? 0 : chars.back()->sequence;
}

int CTextLayer::COneBlock::GetDirty() const {
    int dirty = CDisplayObject::GetDirty() | DirtyOf(chars) | DirtyOf(rubyChars);
    return glyph ? (dirty | glyph->GetDirty()) : dirty;
}

void CTextLayer::COneBlock::ClearDirty() {
    CDisplayObject::ClearDirty();
    ClearDirtyOf(chars);
    ClearDirtyOf(rubyChars);
    if (glyph) {
        glyph->ClearDirty();
    }
}

// dirtyBits is ignored: every character and the glyph are updated on each tick with the block's
// matrix.
void CTextLayer::COneBlock::Tick(const CMatrix2D& world, float alpha, int /*dirtyBits*/) {
    for (const auto& c : chars) {
        c->Update(world, alpha);
    }
    for (const auto& c : rubyChars) {
        c->Update(world, alpha);
    }
    if (glyph) {
        RenderGlyphAt(*glyph, world, glyphAt, alpha, false);
    }
}

void CTextLayer::COneBlock::Draw(const CMatrix2D& world, float alpha, int /*dirtyBits*/) {
    for (const auto& c : chars) {
        c->Render(world, alpha);
    }
    for (const auto& c : rubyChars) {
        c->Render(world, alpha);
    }
    // The glyph comes after the base and ruby characters, so it is drawn on top of them.
    if (glyph) {
        RenderGlyphAt(*glyph, world, glyphAt, alpha, true);
    }
}

// ---- COneLine

void CTextLayer::COneLine::AddBlock(std::shared_ptr<COneBlock> block) {
    // Width adds up, height keeps the tallest block, and charCount counts base characters only;
    // blocks of 48×24 and then 20×30 give width 68 and height 30.
    width += block->width;
    height = std::max(height, block->height);
    charCount += int(block->chars.size());
    blocks.push_back(std::move(block));
}

std::shared_ptr<CTextLayer::COneBlock> CTextLayer::COneLine::RemoveLastBlock() {
    if (blocks.empty()) {
        return nullptr;
    }
    std::shared_ptr<COneBlock> last = std::move(blocks.back());
    blocks.pop_back();
    width -= last->width;
    charCount -= int(last->chars.size());
    // A maximum cannot be undone by subtraction, so height is rebuilt from the remaining blocks;
    // with none left it is 0.
    height = 0;
    for (const auto& block : blocks) {
        height = std::max(height, block->height);
    }
    return last;
}

void CTextLayer::COneLine::Finish(const STextStyle& style) {
    const float areaWidth = style.width;
    float x = 0;
    float gap = 0;
    int align = style.align;
    // Equalize needs at least two blocks, because otherwise size() - 1 would be zero, or would
    // wrap around as an unsigned value for an empty line.
    if (align == kAlignEqualize && blocks.size() < 2) {
        align = kAlignLeft;
    }
    switch (align) {
        case kAlignCenter:
            // With area width 640 and line width 600, centre starts at 20, right starts at 40, and
            // equalize over 5 blocks uses gap 10; a line wider than the area starts at a negative
            // x.
            x = (areaWidth - width) * 0.5f;
            break;
        case kAlignRight:
            x = areaWidth - width;
            break;
        case kAlignEqualize:
            gap = (areaWidth - width) / float(blocks.size() - 1);
            break;
        default:
            break;
    }
    // An empty line still takes a full line's height: rubySize 8, size 24, no spaces and a shadow
    // give 8 + 24 + 2 = 34.
    if (blocks.empty()) {
        height = float(style.rubySize) + style.spaceTop + style.spaceMiddle + float(style.size) + style.spaceBottom +
                 style.EffectPadding();
    }
    for (const auto& block : blocks) {
        block->x = x;
        block->y = height - block->height;
        x += block->width + gap;
    }
    SetRotate(style.vertical ? 90.0f : 0.0f);
}

void CTextLayer::COneLine::SetGlyph(std::shared_ptr<IDisplayObject> object) {
    glyph = std::move(object);
    AddDirty(kDirtyContent);
}

int CTextLayer::COneLine::GetDirty() const {
    const int dirty = CDisplayObject::GetDirty() | DirtyOf(blocks);
    return glyph ? (dirty | glyph->GetDirty()) : dirty;
}

void CTextLayer::COneLine::ClearDirty() {
    CDisplayObject::ClearDirty();
    ClearDirtyOf(blocks);
    if (glyph) {
        glyph->ClearDirty();
    }
}

void CTextLayer::COneLine::Tick(const CMatrix2D& world, float alpha, int /*dirtyBits*/) {
    for (const auto& block : blocks) {
        block->Update(world, alpha);
    }
    if (glyph) {
        RenderGlyphAt(*glyph, world, {0, 0}, alpha, false);
    }
}

void CTextLayer::COneLine::Draw(const CMatrix2D& world, float alpha, int /*dirtyBits*/) {
    for (const auto& block : blocks) {
        block->Render(world, alpha);
    }
    if (glyph) {
        RenderGlyphAt(*glyph, world, {0, 0}, alpha, true);
    }
}

}  // namespace korvane

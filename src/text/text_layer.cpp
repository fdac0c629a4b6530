// CTextLayer: text cut into units, blocks made and placed with line breaking.
#include "text/text_layer.h"

#include <algorithm>

#include "display/tween_table.h"
#include "fs/encoding.h"
#include "text/text_chars.h"
#include "text/text_prohibit.h"

namespace korvane {

namespace {

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

}  // namespace

// Starts with one empty line, so Current() and m_lines[m_currentLine] are valid from construction
// on.
CTextLayer::CTextLayer(std::shared_ptr<CDisplayContext> context, std::shared_ptr<IGlyphSource> font, int charset,
                       const STextStyle& style)
    : m_context(std::move(context)), m_font(std::move(font)), m_style(style), m_charset(charset),
      m_tweens(&CTweenTable::Global()) {
    // The built-in default face is code page 932 text; a UTF-8 layer needs
    // it in UTF-8. Faces a script gave are already in the layer's set.
    if (m_charset == kTextUtf8) {
        // The default face is compared byte for byte; any other face is left as given.
        if (m_style.face == kDefaultFaceCp932) m_style.face = Cp932ToUtf8(m_style.face);
        if (m_style.rubyFace == kDefaultFaceCp932) m_style.rubyFace = Cp932ToUtf8(m_style.rubyFace);
    }
    if (m_font) {
        m_font->SetCharset(m_charset);
    }
    m_lines.push_back(CreateLine());
    ResetProhibit();
}

CTextLayer::~CTextLayer() {
    // Tweens hold the characters they move; stop them so they let go.
    for (int id : m_appearTweens) {
        m_tweens->Stop(id);
    }
    for (int id : m_leaveTweens) {
        m_tweens->Stop(id);
    }
}

void CTextLayer::SetStyle(const STextStyle& style) { m_style = style; }

float CTextLayer::GetTextWidth() const {
    float widest = 0;
    // Only lines up to the current one count toward the width.
    for (int i = 0; i <= m_currentLine && size_t(i) < m_lines.size(); ++i) {
        widest = std::max(widest, m_lines[size_t(i)]->width);
    }
    return widest;
}

// m_lineTop is the sum of the heights of finished lines; the current line's height is added on
// top.
float CTextLayer::GetTextHeight() const { return m_lineTop + m_lines[size_t(m_currentLine)]->height; }

void CTextLayer::SetCharset(int charset) {
    m_charset = charset;
    if (m_font) {
        m_font->SetCharset(charset);
    }
    ResetProhibit();
}

void CTextLayer::SetProhibit(std::unordered_set<std::string> head, std::unordered_set<std::string> foot) {
    // An empty set selects the default list, so a caller cannot turn prohibition off by passing
    // nothing.
    m_prohibitHead = head.empty() ? DefaultProhibitHead() : std::move(head);
    m_prohibitFoot = foot.empty() ? DefaultProhibitFoot() : std::move(foot);
}

void CTextLayer::SetIndent(std::unordered_map<std::string, std::string> pairs, int range, bool nest) {
    m_indentPairs = std::move(pairs);
    m_indentRange = range;
    m_indentNest = nest;
}

void CTextLayer::SetWordParts(std::unordered_set<std::string> parts) { m_wordParts = std::move(parts); }

// ---- Printing

int CTextLayer::Print(std::string_view text, std::string* rest) {
    size_t pos = 0;
    while (pos < text.size()) {
        const std::string_view tail = text.substr(pos);
        size_t length = TextCharLength(tail, m_charset);
        // Without word parts, a run of ASCII letters becomes one unit so an English word wraps
        // whole; with word parts, a unit grows while each following character is in the set, and
        // only when its first character is too.
        if (m_wordParts.empty()) {
            if (length == 1 && IsAsciiLetter(tail[0])) {
                while (length < tail.size() && IsAsciiLetter(tail[length])) {
                    ++length;
                }
            }
        } else if (m_wordParts.count(std::string(tail.substr(0, length))) != 0) {
            while (length < tail.size()) {
                const size_t next = TextCharLength(tail.substr(length), m_charset);
                if (m_wordParts.count(std::string(tail.substr(length, next))) == 0) {
                    break;
                }
                length += next;
            }
        }
        // A longer run is cut at kMaxUnitBytes; the remainder becomes the next unit on the
        // following pass.
        length = std::min(length, kMaxUnitBytes);
        const int result = AddUnit(tail.substr(0, length), {});
        // A negative result (kTooWide or kOverflow) stops printing; units already added stay, and
        // `rest` receives the text from the refused unit onward so the caller can continue it
        // later.
        if (result < 0) {
            if (rest != nullptr) {
                *rest = std::string(tail);
            }
            return result;
        }
        pos += length;
    }
    return m_charCount;
}

int CTextLayer::AddUnit(std::string_view text, std::string_view ruby) {
    // A bare newline breaks the line; a newline carrying ruby is printed as an ordinary block.
    if (text == "\n" && ruby.empty()) {
        NewLine(false);
        return m_charCount;
    }
    // CreateBlock numbers characters by advancing m_charCount; a refused block restores it so the
    // numbers are reused.
    const int savedCount = m_charCount;
    std::shared_ptr<COneBlock> block = CreateBlock(text, ruby);
    if (block->width > m_style.width) {
        m_charCount = savedCount;
        return kTooWide;
    }
    const int flags = block->kinsokuFlags;
    if (AddBlock(std::move(block))) {
        m_charCount = savedCount;
        return kOverflow;
    }
    if (flags & kOpensIndent) {
        // An indent opens only when the opener is within m_indentRange characters of the line
        // start (0 means no limit) and either no indent is open or nesting is allowed.
        const bool outOfRange = m_indentRange != 0 && Current().charCount > m_indentRange;
        const bool nestRefused = !m_indentClosers.empty() && !m_indentNest;
        if (!outOfRange && !nestRefused) {
            m_indentPositions.push_back(Current().width);
            // kOpensIndent is only set for keys present in m_indentPairs, so this lookup finds an
            // existing closer. The indent position is the line width just after the opener.
            m_indentClosers.push_back(m_indentPairs[std::string(text)]);
        }
    } else if ((flags & kClosesIndent) && !m_indentClosers.empty()) {
        // A closer ends the innermost open indent.
        m_indentClosers.pop_back();
        m_indentPositions.pop_back();
    }
    return m_charCount;
}

// Returns true when the page cannot take the block; returns false once the block is placed.
bool CTextLayer::AddBlock(std::shared_ptr<COneBlock> block) {
    const float areaWidth = m_style.width;
    m_positionsValid = false;
    COneLine& line = Current();
    // An empty line takes any block: breaking it would only repeat.
    if (!line.blocks.empty() && line.width + block->width > areaWidth) {
        // Blocks that may not end a line go down with the incoming one.
        size_t taken = 0;
        // The loop stops with at least one block left on the line. Example: a line ending in "A「",
        // where 「 may not end a line, and an incoming "B" that does not fit: 「 moves down together
        // with B.
        while (line.blocks.size() - taken >= 2 && (line.blocks[line.blocks.size() - 1 - taken]->kinsokuFlags & kNoLineEnd)) {
            ++taken;
        }
        // When the next line cannot hold them the page is full and this
        // line keeps its blocks: nothing already printed is lost.
        float needed = block->height;
        for (size_t i = 0; i < taken; ++i) {
            needed = std::max(needed, line.blocks[line.blocks.size() - 1 - i]->height);
        }
        // The height check comes before anything is moved, so a full page leaves the current line
        // unchanged.
        if (m_lineTop + line.height + needed > m_style.height) {
            return true;
        }
        std::vector<std::shared_ptr<COneBlock>> carried;
        for (size_t i = 0; i < taken; ++i) {
            // Inserting at the front restores the blocks' original order.
            carried.insert(carried.begin(), line.RemoveLastBlock());
        }
        BreakLine();
        if (!m_indentPositions.empty()) {
            // The carried blocks count too: with them the new line could
            // overflow again at the same place, for ever.
            float following = block->width;
            for (const auto& carriedBlock : carried) {
                following += carriedBlock->width;
            }
            // The indent continues only if the indent position plus the blocks moving down fit the
            // width; otherwise the innermost indent is dropped.
            if (m_indentPositions.back() + following <= areaWidth) {
                Current().AddBlock(CreateSpacer());
            } else {
                m_indentPositions.pop_back();
                m_indentClosers.pop_back();
            }
        }
        for (auto& carriedBlock : carried) {
            AddBlock(std::move(carriedBlock));
        }
        return AddBlock(std::move(block));
    }
    // A block that would reach past the layer's height is refused, on an empty line too.
    if (m_lineTop + block->height > m_style.height) {
        return true;
    }
    // A block barred from starting a line that would open a line (or follow only the indent
    // spacer) is, with hanging enabled, appended to the previous line even past the width;
    // otherwise the previous line's last block is pulled down to go in front of it, as long as at
    // least one block stays behind.
    if ((block->kinsokuFlags & kNoLineStart) && m_currentLine > 0 && (line.blocks.empty() || IsSpacerOnly(line))) {
        COneLine& previous = *m_lines[size_t(m_currentLine - 1)];
        if (m_style.hung && !m_pulledBack && previous.width != 0 && previous.width <= areaWidth) {
            previous.AddBlock(std::move(block));
            previous.Finish(m_style);
            return false;
        }
        if (previous.blocks.size() >= 2) {
            // m_pulledBack keeps the pulled block from being hung straight back onto the line it
            // came from; it is cleared again once that block is placed.
            m_pulledBack = true;
            AddBlock(previous.RemoveLastBlock());
            previous.Finish(m_style);
            return AddBlock(std::move(block));
        }
    }
    m_pulledBack = false;
    Current().AddBlock(std::move(block));
    return false;
}

// With omitBlank, an empty current line is not broken again. m_noKinsoku exempts the first block
// after an explicit newline from line-start and line-end rules.
void CTextLayer::NewLine(bool omitBlank) {
    if (omitBlank && Current().blocks.empty()) {
        return;
    }
    m_noKinsoku = true;
    m_positionsValid = false;
    BreakLine();
    if (!m_indentPositions.empty()) {
        Current().AddBlock(CreateSpacer());
    }
}

// Finishing the line fixes its height, which advances m_lineTop before the new line is added.
void CTextLayer::BreakLine() {
    COneLine& line = Current();
    line.Finish(m_style);
    m_lineTop += line.height;
    m_lines.push_back(CreateLine());
    ++m_currentLine;
}

std::shared_ptr<CTextLayer::COneBlock> CTextLayer::CreateSpacer() const {
    auto spacer = std::make_shared<COneBlock>();
    // The spacer is as wide as the innermost indent position, so text after a break lines up after
    // the opener.
    spacer->width = m_indentPositions.empty() ? 0.0f : m_indentPositions.back();
    return spacer;
}

bool CTextLayer::IsSpacerOnly(const COneLine& line) const {
    // True only while an indent is open and the line holds a single empty block, the spacer.
    return !m_indentClosers.empty() && line.blocks.size() == 1 && line.blocks[0]->IsEmpty();
}

float CTextLayer::EmptyLineHeight() const {
    // Every block takes this height (see CreateBlock), so all lines of one style are equally tall
    // whether or not they have ruby.
    return float(m_style.rubySize) + m_style.spaceTop + m_style.spaceMiddle + float(m_style.size) + m_style.spaceBottom +
           m_style.EffectPadding();
}

// ---- Making blocks and characters

std::shared_ptr<CTextLayer::COneLine> CTextLayer::CreateLine() const { return std::make_shared<COneLine>(); }

void CTextLayer::SelectFont(const std::string& face, int size) {
    const uint32_t flags = m_style.styleFlags & (kStyleBold | kStyleItalic | kStyleUnderline | kStyleStrikeout);
    // The back end is only called again when the face, size or one of the four style bits changes.
    // A failure is remembered together with the face, so the same failing request is not retried.
    if (!m_fontSelected || face != m_selectedFace || size != m_selectedSize || flags != m_selectedFlags) {
        m_fontSelected = !m_font->SelectFont(face, size, (flags & kStyleBold) != 0, (flags & kStyleItalic) != 0,
                                             (flags & kStyleUnderline) != 0, (flags & kStyleStrikeout) != 0);
        m_selectedFace = face;
        m_selectedSize = size;
        m_selectedFlags = flags;
    }
    // Shadow and outline are set on every call, because they are not part of the cached selection.
    m_font->SetShadow(m_style.HasShadow());
    m_font->SetOutline(m_style.HasOutline());
}

std::shared_ptr<CTextLayer::COneBlock> CTextLayer::CreateBlock(std::string_view text, std::string_view ruby) {
    auto block = std::make_shared<COneBlock>();
    // Prohibition and indent flags apply only to units that are exactly one character.
    const bool oneChar = !text.empty() && TextCharLength(text, m_charset) == text.size();
    if (oneChar) {
        const std::string key(text);
        if (!m_noKinsoku) {
            if (m_prohibitHead.count(key) != 0) {
                block->kinsokuFlags |= kNoLineStart;
            }
            if (m_prohibitFoot.count(key) != 0) {
                block->kinsokuFlags |= kNoLineEnd;
            }
        }
        if (m_indentPairs.count(key) != 0) {
            block->kinsokuFlags |= kOpensIndent;
        } else if (!m_indentClosers.empty() && key == m_indentClosers.back()) {
            block->kinsokuFlags |= kClosesIndent;
        }
    }
    m_noKinsoku = false;
    block->entireAlpha = m_style.entireAlpha;
    block->entireXScale = m_style.entireXScale;
    block->entireYScale = m_style.entireYScale;
    block->entireRotation = m_style.entireRotate;
    block->styleFlags = m_style.styleFlags;

    // Characters of one text in one face; their advances summed.
    auto makeChars = [this](std::string_view chars, const std::string& face, int size, bool isRuby,
                            std::vector<std::shared_ptr<COneChar>>& out) {
        float total = 0;
        if (size == 0 || chars.empty() || !m_font) {
            return total;
        }
        SelectFont(face, size);
        if (!m_fontSelected) {
            return total;  // no back end serves the face: no characters
        }
        while (!chars.empty()) {
            size_t length = 0;
            const uint16_t code = m_font->CharCode(chars, &length);
            // The clamp guarantees progress when CharCode reports 0 bytes and never steps past the
            // end of the text.
            length = std::clamp<size_t>(length, 1, chars.size());
            out.push_back(CreateChar(code, isRuby));
            total += out.back()->advance;
            chars.remove_prefix(length);
        }
        return total;
    };
    const float baseWidth = makeChars(text, m_style.face, m_style.size, false, block->chars);
    const float rubyWidth = makeChars(ruby, m_style.rubyFace, m_style.rubySize, true, block->rubyChars);

    // Each character's advance includes kerning (see CreateChar), so one kerning is taken off each
    // row before the rows are compared.
    const float b = block->chars.empty() ? 0.0f : baseWidth - m_style.kerning;
    const float r = block->rubyChars.empty() ? 0.0f : rubyWidth - m_style.rubyKerning;
    auto sideBySide = [](std::vector<std::shared_ptr<COneChar>>& chars) {
        float x = 0;
        for (auto& c : chars) {
            c->x = x;
            x += c->advance;
        }
    };
    auto spread = [](std::vector<std::shared_ptr<COneChar>>& chars, float gap) {
        float x = gap;
        for (auto& c : chars) {
            c->x = x;
            x += c->advance + gap;
        }
    };
    // The narrower row is spread with equal gaps at both ends and between characters. Example:
    // base b = 40 with 2 characters and ruby r = 60 gives a gap of 20 / 3 ≈ 6.67 before, between
    // and after them.
    if (b < r) {
        block->width = rubyWidth;
        sideBySide(block->rubyChars);
        spread(block->chars, (r - b) / float(block->chars.size() + 1));
    } else if (b > r) {
        block->width = baseWidth;
        sideBySide(block->chars);
        spread(block->rubyChars, (b - r) / float(block->rubyChars.size() + 1));
    } else {
        // Equal rows sit side by side from x = 0, and the block is as wide as the wider full
        // width.
        block->width = std::max(baseWidth, rubyWidth);
        sideBySide(block->chars);
        sideBySide(block->rubyChars);
    }
    block->height = EmptyLineHeight();
    // The base row sits below the ruby row, the top space and the middle gap; the ruby row starts
    // at spaceTop.
    const float baseY = float(m_style.rubySize) + m_style.spaceTop + m_style.spaceMiddle + m_style.EffectShift();
    for (auto& c : block->chars) {
        c->y = baseY;
    }
    for (auto& c : block->rubyChars) {
        c->y = m_style.spaceTop;
    }
    return block;
}

std::shared_ptr<CTextLayer::COneChar> CTextLayer::CreateChar(uint16_t code, bool ruby) {
    SGlyphImage glyph;
    if (m_font) {
        glyph = m_font->RenderGlyph(code, m_style.color, m_style.shadowColor, m_style.outlineColor);
    }
    // The character's sequence number is the count before this character, and the count then grows
    // by one.
    auto c = NewChar(glyph, m_charCount++);
    // The advance includes the kerning of its row, whether ruby or base.
    c->advance = c->GlyphWidth() + (ruby ? m_style.rubyKerning : m_style.kerning);
    c->alpha = m_style.alpha;
    c->xScale = m_style.xScale;
    c->yScale = m_style.yScale;
    c->rotation = m_style.rotate;
    c->SetLayerMode(m_style.layerMode);
    return c;
}

std::shared_ptr<CTextLayer::COneChar> CTextLayer::NewChar(const SGlyphImage& glyph, int sequence) {
    return std::make_shared<COneChar>(m_context, glyph, sequence);
}

// ---- Placement

void CTextLayer::ComputePositions() {
    // An empty current line is left unfinished.
    if (!Current().blocks.empty()) {
        Current().Finish(m_style);
    }
    float widest = 0;
    float total = 0;
    for (const auto& line : m_lines) {
        widest = std::max(widest, line->width);
        total += line->height;
    }
    float anchorX = m_style.entireAnchorX;
    float anchorY = m_style.entireAnchorY;
    // A centred anchor lies at the middle of the text block according to its alignment, and
    // halfway down the total height.
    if (m_style.anchorCenter) {
        switch (m_style.align) {
            case kAlignLeft:
                anchorX = widest * 0.5f;
                break;
            case kAlignRight:
                anchorX = m_style.width - widest * 0.5f;
                break;
            default:
                anchorX = m_style.width * 0.5f;
                break;
        }
        anchorY = total * 0.5f;
    }
    float y = 0;
    for (const auto& line : m_lines) {
        line->SetLeft(m_style.left);
        line->SetTop(m_style.top + y);
        for (const auto& block : line->blocks) {
            // The anchor is given relative to each block's own position, so scaling and rotating
            // every block turns the whole text about one point.
            block->SetAnchorX(anchorX - block->x);
            block->SetAnchorY(anchorY - (y + block->y));
            block->ApplyPlacement();
        }
        y += line->height;
    }
    m_positionsValid = true;
}

// ---- The click-wait glyph

void CTextLayer::AttachGlyph(std::shared_ptr<IDisplayObject> glyph) {
    // The glyph is first taken from every line and block, so only one place holds it at a time.
    for (const auto& line : m_lines) {
        if (line->glyph) {
            line->SetGlyph(nullptr);
        }
        for (const auto& block : line->blocks) {
            if (block->glyph) {
                block->SetGlyph(nullptr, false);
            }
        }
    }
    if (!glyph) {
        return;
    }
    COneLine& line = Current();
    if (line.blocks.empty()) {
        line.SetGlyph(std::move(glyph));
        return;
    }
    // The glyph goes under the first block when it would not fit after the line's end; with
    // hanging it does so only when the line already passes the width.
    const bool below = m_style.hung ? line.width > m_style.width : line.width + glyph->GetWidth() > m_style.width;
    if (below) {
        line.blocks.front()->SetGlyph(std::move(glyph), true);
    } else {
        line.blocks.back()->SetGlyph(std::move(glyph), false);
    }
}

// Must choose between first block and last block exactly as AttachGlyph does, so the returned
// point matches where the glyph is attached.
TPoint<float> CTextLayer::GlyphPoint(float glyphWidth) {
    if (!m_positionsValid) {
        ComputePositions();
    }
    const COneLine& line = Current();
    CMatrix2D matrix;
    line.ApplyLocalTransform(matrix);
    if (line.blocks.empty()) {
        return matrix.Apply(0, 0);
    }
    const bool below = m_style.hung ? line.width > m_style.width : line.width + glyphWidth > m_style.width;
    const COneBlock& block = below ? *line.blocks.front() : *line.blocks.back();
    block.ApplyLocalTransform(matrix);
    // Below means the bottom-left of the first block; otherwise the top-right of the last block.
    return below ? matrix.Apply(0, block.height) : matrix.Apply(block.width, 0);
}

// ---- Display object

int CTextLayer::GetDirty() const {
    int dirty = CDisplayObject::GetDirty();
    for (const auto& line : m_leavingLines) {
        dirty |= line->GetDirty();
    }
    for (const auto& line : m_lines) {
        dirty |= line->GetDirty();
    }
    // While positions are stale, kDirtyContent is added so that the change in layout is drawn.
    return m_positionsValid ? dirty : (dirty | kDirtyContent);
}

void CTextLayer::ClearDirty() {
    CDisplayObject::ClearDirty();
    for (const auto& line : m_leavingLines) {
        line->ClearDirty();
    }
    for (const auto& line : m_lines) {
        line->ClearDirty();
    }
}

void CTextLayer::Tick(const CMatrix2D& world, float alpha, int /*dirtyBits*/) {
    if (!m_positionsValid) {
        ComputePositions();
    }
    // A pending hide waits until the leave tweens have finished.
    if (m_hidePending && IsLeaveDone()) {
        m_hidePending = false;
        SetVisible(false);
    }
    // Lines whose leave tweens have ended are gone.
    if (!m_leavingLines.empty() && IsLeaveDone()) {
        m_leavingLines.clear();
        m_leaveTweens.clear();
        AddDirty(kDirtyContent);
    }
    for (const auto& line : m_leavingLines) {
        line->Update(world, alpha);
    }
    for (const auto& line : m_lines) {
        line->Update(world, alpha);
    }
}

void CTextLayer::Draw(const CMatrix2D& world, float alpha, int /*dirtyBits*/) {
    if (!m_positionsValid) {
        ComputePositions();
    }
    for (const auto& line : m_leavingLines) {
        line->Render(world, alpha);
    }
    for (const auto& line : m_lines) {
        line->Render(world, alpha);
    }
}

}  // namespace korvane

// CTextLayer: a message layer that lays scenario text out in lines, blocks and characters.
#pragma once

#include <cstdint>
#include <deque>
#include <memory>
#include <random>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "display/display_context.h"
#include "display/image_layer.h"
#include "text/glyph_source.h"
#include "text/text_style.h"
#include "text/text_tween_info.h"

namespace korvane {

class CTweenTable;

// The tree is layer → lines → blocks → characters, every level a display
// object. A block is never split across lines: one character, one ASCII
// word, one run of word parts or one ruby group. Characters exist from the
// moment text arrives but stay hidden until ShowPending shows them.
class CTextLayer : public CDisplayObject {
public:
    using CTweenInfo = STextTweenInfo;
    using CTweenList = std::vector<CTweenInfo>;

    // Print and AddUnit results below 0.
    static constexpr int kTooWide = -1;
    static constexpr int kOverflow = -2;
    // Units are cut at this many bytes.
    static constexpr size_t kMaxUnitBytes = 1023;

    // Kinsoku flags of a block.
    enum EBlockFlag : int { kNoLineStart = 1, kNoLineEnd = 2, kOpensIndent = 4, kClosesIndent = 8 };

    class COneLine;

    // One glyph, drawn as a cell of an atlas page.
    class COneChar : public CLayer {
    public:
        COneChar(std::shared_ptr<CDisplayContext> context, const SGlyphImage& glyph, int sequence);
        int sequence;
        float x = 0;
        float y = 0;
        float advance = 0;  // cell width plus kerning
        float alpha = 1;
        float xScale = 1;
        float yScale = 1;
        float rotation = 0;
        // Whether the glyph has pixels (blanks take room but draw nothing).
        bool HasSurface() const { return m_hasSurface; }
        float GlyphWidth() const { return m_glyphWidth; }
        float GlyphHeight() const { return m_glyphHeight; }
        // Shown by ShowPending; hidden characters are laid out but not drawn.
        void SetShown(bool shown, bool styleVisible);
        bool IsShown() const { return m_shown; }
        // Writes the stored placement into the display properties.
        void ApplyPlacement();

    private:
        bool m_hasSurface;
        float m_glyphWidth;
        float m_glyphHeight;
        bool m_shown = false;
    };

    class COneBlock : public CDisplayObject {
    public:
        float width = 0;
        float height = 0;
        float x = 0;
        float y = 0;
        int kinsokuFlags = 0;
        std::vector<std::shared_ptr<COneChar>> chars;
        std::vector<std::shared_ptr<COneChar>> rubyChars;
        float entireAlpha = 1;
        float entireXScale = 1;
        float entireYScale = 1;
        float entireRotation = 0;
        uint32_t styleFlags = 0;
        std::shared_ptr<IDisplayObject> glyph;
        TPoint<float> glyphAt{0, 0};

        // An indent spacer: no characters at all.
        bool IsEmpty() const { return chars.empty() && rubyChars.empty(); }
        void ApplyPlacement();
        void SetGlyph(std::shared_ptr<IDisplayObject> object, bool below);
        int FirstSequence() const;
        int LastSequence() const;
        float GetWidth() const override { return width; }
        float GetHeight() const override { return height; }
        int GetDirty() const override;
        void ClearDirty() override;

    protected:
        void Tick(const CMatrix2D& world, float alpha, int dirtyBits) override;
        void Draw(const CMatrix2D& world, float alpha, int dirtyBits) override;
    };

    class COneLine : public CDisplayObject {
    public:
        float width = 0;
        float height = 0;
        int charCount = 0;
        std::vector<std::shared_ptr<COneBlock>> blocks;
        std::shared_ptr<IDisplayObject> glyph;

        void AddBlock(std::shared_ptr<COneBlock> block);
        std::shared_ptr<COneBlock> RemoveLastBlock();
        // Aligns the blocks and stands them on the line's bottom.
        void Finish(const STextStyle& style);
        void SetGlyph(std::shared_ptr<IDisplayObject> object);
        float GetWidth() const override { return width; }
        float GetHeight() const override { return height; }
        int GetDirty() const override;
        void ClearDirty() override;

    protected:
        void Tick(const CMatrix2D& world, float alpha, int dirtyBits) override;
        void Draw(const CMatrix2D& world, float alpha, int dirtyBits) override;
    };

    // `charset`: 0 Shift-JIS, 1 EUC-JP, 2 UTF-8 (the engine's text encoding).
    // `style` is the engine default; with UTF-8 its face names are
    // converted from code page 932.
    CTextLayer(std::shared_ptr<CDisplayContext> context, std::shared_ptr<IGlyphSource> font, int charset,
               const STextStyle& style);
    ~CTextLayer() override;
    CTextLayer(const CTextLayer&) = delete;
    CTextLayer& operator=(const CTextLayer&) = delete;

    // The style the next text is laid out with (the font tags set it).
    const STextStyle& GetStyle() const { return m_style; }
    void SetStyle(const STextStyle& style);

    float GetTextWidth() const;
    float GetTextHeight() const;
    int GetCharset() const { return m_charset; }
    void SetCharset(int charset);
    // Empty sets install that table's defaults.
    void SetProhibit(std::unordered_set<std::string> head, std::unordered_set<std::string> foot);
    void ResetProhibit() { SetProhibit({}, {}); }
    void SetIndent(std::unordered_map<std::string, std::string> pairs, int range, bool nest);
    void SetWordParts(std::unordered_set<std::string> parts);

    // Places a block with line breaking; true: the page is full (the block is dropped).
    virtual bool AddBlock(std::shared_ptr<COneBlock> block);
    // Cuts `text` into units and adds them: charCount, kTooWide or
    // kOverflow; on failure `rest` receives the unprinted text.
    int Print(std::string_view text, std::string* rest = nullptr);
    int AddUnit(std::string_view text, std::string_view ruby);
    void NewLine(bool omitBlank);
    // Moves the click-wait glyph to the end of the text (null: removes it).
    void AttachGlyph(std::shared_ptr<IDisplayObject> glyph);
    virtual void ClearPage(const CTweenList& leave);
    void ClearPageNow() { ClearPage({}); }
    void ShowPending(const CTweenList& appear, bool onlyNew);
    // "scein": the layer shows again and every character of the page
    // appears with `appear` (from its laid-out place and alpha).
    void ShowPage(const CTweenList& appear);
    // "sceout": every character of the page leaves with `leave`; the layer
    // hides when the leave tweens end (at once with an empty list).
    void HidePage(const CTweenList& leave);
    // Where a glyph `glyphWidth` wide would go at the end of the text, in
    // layer coordinates (the rules of AttachGlyph).
    TPoint<float> GlyphPoint(float glyphWidth);
    void FinishAppearance();
    void StopAppearance();
    bool IsAppearanceDone() const;
    bool IsLeaveDone() const;

    std::shared_ptr<COneLine> CreateLine() const;
    std::shared_ptr<COneBlock> CreateBlock(std::string_view text, std::string_view ruby);
    virtual std::shared_ptr<COneChar> CreateChar(uint16_t code, bool ruby);
    virtual void ComputePositions();
    // Appearance order of the blocks whose first character is at or after
    // `mark`: character, ruby and block queues.
    void CollectSequence(int mark, std::vector<float>& chars, std::vector<float>& ruby,
                         std::vector<float>& blocks) const;

    // ---- State (read by the engine, the backlog and tests)
    const std::vector<std::shared_ptr<COneLine>>& GetLines() const { return m_lines; }
    const std::vector<std::shared_ptr<COneLine>>& GetLeavingLines() const { return m_leavingLines; }
    int GetCurrentLine() const { return m_currentLine; }
    int GetCharCount() const { return m_charCount; }
    int GetDisplayMark() const { return m_displayMark; }
    bool IsIndentOpen() const { return !m_indentClosers.empty(); }
    // The tween table the layer's tweens run in (the process-wide one by default).
    void SetTweenTable(CTweenTable* table) { m_tweens = table; }
    const std::shared_ptr<CDisplayContext>& GetContext() const { return m_context; }
    CTweenTable& Tweens() const { return *m_tweens; }
    // The generator of the random-order copies.
    void SeedShuffle(uint32_t seed) { m_shuffle.seed(seed); }

    // ---- Display object: draws the leaving lines, then the page.
    float GetWidth() const override { return m_style.left + m_style.width; }
    float GetHeight() const override { return m_style.top + m_style.height; }
    int GetDirty() const override;
    void ClearDirty() override;

protected:
    void Tick(const CMatrix2D& world, float alpha, int dirtyBits) override;
    void Draw(const CMatrix2D& world, float alpha, int dirtyBits) override;
    // Makes the character object CreateChar fills in (a subclass may make its own kind).
    virtual std::shared_ptr<COneChar> NewChar(const SGlyphImage& glyph, int sequence);

private:
    COneLine& Current() { return *m_lines[size_t(m_currentLine)]; }
    // Finishes the current line and starts the next one below it.
    void BreakLine();
    // A block as wide as the innermost indent, for a new line.
    std::shared_ptr<COneBlock> CreateSpacer() const;
    bool IsSpacerOnly(const COneLine& line) const;
    float EmptyLineHeight() const;
    // Sets the font object to `face` and `size` with the style bits.
    void SelectFont(const std::string& face, int size);
    void StartTweens(const CTweenList& list, int mark, bool leave, const std::vector<std::shared_ptr<COneLine>>& lines);

    std::shared_ptr<CDisplayContext> m_context;
    std::shared_ptr<IGlyphSource> m_font;
    STextStyle m_style;
    int m_charset;
    std::unordered_set<std::string> m_prohibitHead;
    std::unordered_set<std::string> m_prohibitFoot;
    std::unordered_map<std::string, std::string> m_indentPairs;
    std::unordered_set<std::string> m_wordParts;
    int m_indentRange = 0;
    bool m_indentNest = false;
    std::deque<std::string> m_indentClosers;
    std::deque<float> m_indentPositions;
    int m_currentLine = 0;
    float m_lineTop = 0;
    int m_charCount = 0;
    int m_displayMark = 0;
    std::vector<std::shared_ptr<COneLine>> m_lines;
    std::vector<std::shared_ptr<COneLine>> m_leavingLines;
    bool m_positionsValid = false;
    bool m_noKinsoku = false;
    bool m_pulledBack = false;
    std::unordered_set<int> m_appearTweens;
    std::unordered_set<int> m_leaveTweens;
    CTweenTable* m_tweens;
    std::mt19937 m_shuffle{0x4B6F7276u};
    // What the font object was last set to (a switch only when one differs).
    std::string m_selectedFace;
    int m_selectedSize = -1;
    uint32_t m_selectedFlags = 0;
    bool m_fontSelected = false;
    bool m_hidePending = false;  // "sceout" hides the layer when its tweens end
};

}  // namespace korvane

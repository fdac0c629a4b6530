// CTextFieldView: the ime text field drawn over the stage as a UI control.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "display/display_context.h"
#include "display/display_object.h"
#include "text/field_text_renderer.h"

namespace korvane {

class CTextField;

// Shows a CTextField: a white box with a 1-pixel dark border at the field's
// rectangle, the text in black at a pixel height of the rectangle's height
// minus 4 (border and a 1-pixel gap on each side), the selection on a
// light highlight under the text, the composition inserted at the caret
// and underlined, and a 1-pixel caret after the composition. The line
// scrolls sideways to keep the caret inside the box.
//
// The field's rectangle is in window pixels, so the view draws in window
// space: it ignores the stage's game-to-window matrix (and its own
// transform properties) and places its picture at the rectangle on the
// window-sized target, which stays right under letter-boxing and side cut.
// The picture is redrawn only when the field's rectangle, text, caret,
// selection or composition (or the target's size) differ from what was
// drawn last.
class CTextFieldView final : public CDisplayObject {
public:
    // Returns the field to show, or null while there is none (the view
    // then draws nothing). Asked every frame, so the view never holds a
    // field that its owner has already destroyed.
    using FFieldSource = std::function<const CTextField*()>;

    // The stage's control id of the ime field: above any id scripts use.
    static constexpr int kControlId = 0x7FFF0000;
    // Colours are 0xRRGGBB.
    static constexpr uint32_t kBackgroundColour = 0xFFFFFF;
    static constexpr uint32_t kBorderColour = 0x404040;
    static constexpr uint32_t kTextColour = 0x000000;
    static constexpr uint32_t kSelectionColour = 0xA8CCF0;
    static constexpr uint32_t kCaretColour = 0x000000;
    // Border plus gap between the box edge and the text line, per side.
    static constexpr int kInset = 2;

    CTextFieldView(std::shared_ptr<CDisplayContext> context, FFieldSource field,
                   std::shared_ptr<IFieldTextRenderer> text);

    std::shared_ptr<IDisplayObject> Clone(bool copy) const override;
    // The cached picture (kind 1) of the rectangle's part inside the
    // target; null before the first draw or when no part is inside.
    const std::shared_ptr<ISurface>& GetPicture() const { return m_picture; }

protected:
    void Tick(const CMatrix2D& world, float alpha, int dirtyBits) override;
    void Draw(const CMatrix2D& world, float alpha, int dirtyBits) override;

private:
    struct SDrawnState {
        TRect<int> rect;
        std::string text;
        size_t caret = 0;
        size_t selectionBegin = 0;
        size_t selectionEnd = 0;
        std::string composition;
        int targetWidth = 0;
        int targetHeight = 0;
    };

    const CTextField* CurrentField() const;
    bool IsDrawn(const CTextField& field) const;
    void Redraw(const CTextField& field);
    void PaintText();
    // Field-relative pixels (0,0 = the rectangle's top-left) to picture pixels.
    TPoint<int> ToPicture(int x, int y) const;
    void Fill(int x, int y, int width, int height, uint32_t colour);
    void ScrollToCaret(int caretX, int textWidth, int innerWidth);

    std::shared_ptr<CDisplayContext> m_context;
    FFieldSource m_field;
    std::shared_ptr<IFieldTextRenderer> m_text;
    std::shared_ptr<ISurface> m_picture;
    TPoint<int> m_pictureAt;  // window position of the picture's top-left
    bool m_drawnValid = false;
    SDrawnState m_drawn;
    int m_scroll = 0;  // pixels of the line hidden left of the box
};

}  // namespace korvane

// CFreeTypeTextRenderer: the ime field's text drawn with FreeType glyphs.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "text/field_text_renderer.h"
#include "text/font_lookup.h"

namespace korvane {

// Draws with one face, loaded on first use: the one fontconfig finds for
// the field (FindFieldFontFile) or a given file. When no face can be
// loaded, `report` hears why once and the renderer draws nothing.
// Characters the face has no glyph for are drawn as a hollow box half an
// em wide, so the caret still moves over them. Not thread-safe.
class CFreeTypeTextRenderer final : public IFieldTextRenderer {
public:
    using FReport = std::function<void(const std::string&)>;

    // Glyphs taller than this are drawn at this size: a field higher than
    // any screen gains nothing, and it bounds what FreeType allocates.
    static constexpr int kMaxPixelHeight = 1024;

    // `report` null: the reason goes to stderr.
    explicit CFreeTypeTextRenderer(FReport report = {});
    CFreeTypeTextRenderer(SFontFile file, FReport report);
    ~CFreeTypeTextRenderer() override;
    CFreeTypeTextRenderer(const CFreeTypeTextRenderer&) = delete;
    CFreeTypeTextRenderer& operator=(const CFreeTypeTextRenderer&) = delete;

    // Loads the face if not tried yet; false when there is none.
    bool HasFace();
    // Whether the face has a glyph for `codePoint` (false without a face).
    bool HasGlyph(char32_t codePoint);

    int Draw(ISurface& target, TPoint<int> at, std::string_view text, int pixelHeight, uint32_t colour) override;
    int Measure(std::string_view text, int pixelHeight) override;

private:
    struct SFace;

    int Run(ISurface* target, TPoint<int> at, std::string_view text, int pixelHeight, uint32_t colour);
    void Report(const std::string& message);

    FReport m_report;
    bool m_lookup;  // find the file through fontconfig on first use
    SFontFile m_file;
    bool m_tried = false;
    std::unique_ptr<SFace> m_face;
};

}  // namespace korvane

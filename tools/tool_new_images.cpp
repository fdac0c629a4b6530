// The pictures of the starter game, drawn here: backgrounds, two
// characters, the message window, buttons with their labels, the parts of
// the save, load and settings screens. Labels use the installed Japanese
// gothic face the engine's text field uses; without one they are left out.
#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "gfx/png_writer.h"
#include "gfx/surface.h"
#include "text/freetype_text_renderer.h"
#include "tool_new_template.h"

namespace korvane {

namespace {

// 0xAARRGGBB, straight alpha.
using Colour = uint32_t;

constexpr Colour Rgb(uint32_t rgb) { return 0xFF000000u | rgb; }

int Channel(Colour c, int shift) { return int(c >> shift & 0xFF); }

// A picture being drawn: a 32-bit surface with straight alpha, B, G, R, A
// bytes, on which shapes are laid "over" what is there.
class CCanvas {
public:
    CCanvas(int width, int height) { m_surface.Create(width, height, ISurface::kPixelBits32Alpha, 0); }

    int Width() const { return m_surface.GetWidth(); }
    int Height() const { return m_surface.GetHeight(); }
    CSurface& Surface() { return m_surface; }

    // Lays `colour` over the pixel with `coverage` (0..1) of its alpha.
    void Blend(int x, int y, Colour colour, double coverage = 1.0) {
        if (x < 0 || y < 0 || x >= Width() || y >= Height() || coverage <= 0) return;
        uint8_t* p = m_surface.GetRow(y) + size_t(x) * 4;
        const double a = Channel(colour, 24) / 255.0 * std::min(coverage, 1.0);
        const double below = p[3] / 255.0;
        const double out = a + below * (1 - a);
        if (out <= 0) return;
        const int shifts[3] = {0, 8, 16};  // B, G, R
        for (int i = 0; i < 3; ++i) {
            const double mixed = (Channel(colour, shifts[i]) * a + p[i] * below * (1 - a)) / out;
            p[i] = uint8_t(std::lround(std::clamp(mixed, 0.0, 255.0)));
        }
        p[3] = uint8_t(std::lround(out * 255));
    }

    // Fills with a colour per row (a vertical gradient when it changes).
    void FillRows(const std::function<Colour(int y)>& colourOfRow) {
        for (int y = 0; y < Height(); ++y) {
            const Colour c = colourOfRow(y);
            uint8_t* row = m_surface.GetRow(y);
            for (int x = 0; x < Width(); ++x) {
                row[x * 4 + 0] = uint8_t(Channel(c, 0));
                row[x * 4 + 1] = uint8_t(Channel(c, 8));
                row[x * 4 + 2] = uint8_t(Channel(c, 16));
                row[x * 4 + 3] = uint8_t(Channel(c, 24));
            }
        }
    }

    // A shape given by its signed distance (negative inside), smoothed over
    // one pixel at the edge.
    void Shape(int left, int top, int right, int bottom, Colour colour,
               const std::function<double(double x, double y)>& distance) {
        for (int y = std::max(top, 0); y < std::min(bottom, Height()); ++y) {
            for (int x = std::max(left, 0); x < std::min(right, Width()); ++x) {
                const double d = distance(x + 0.5, y + 0.5);
                Blend(x, y, colour, std::clamp(0.5 - d, 0.0, 1.0));
            }
        }
    }

    void RoundRect(double x, double y, double w, double h, double radius, Colour colour) {
        Shape(int(x) - 1, int(y) - 1, int(x + w) + 2, int(y + h) + 2, colour, [=](double px, double py) {
            const double cx = std::clamp(px, x + radius, x + w - radius);
            const double cy = std::clamp(py, y + radius, y + h - radius);
            return std::hypot(px - cx, py - cy) - radius;
        });
    }

    // A rounded frame: `border` pixels of `edge` around `fill`.
    void Panel(double x, double y, double w, double h, double radius, double border, Colour edge, Colour fill) {
        RoundRect(x, y, w, h, radius, edge);
        RoundRect(x + border, y + border, w - 2 * border, h - 2 * border, std::max(radius - border, 0.0), fill);
    }

    void Ellipse(double cx, double cy, double rx, double ry, Colour colour) {
        Shape(int(cx - rx) - 1, int(cy - ry) - 1, int(cx + rx) + 2, int(cy + ry) + 2, colour,
              [=](double px, double py) {
                  const double nx = (px - cx) / rx, ny = (py - cy) / ry;
                  return (std::sqrt(nx * nx + ny * ny) - 1) * std::min(rx, ry);
              });
    }

    // The triangle a, b, c (clockwise on the screen).
    void Triangle(double ax, double ay, double bx, double by, double cx, double cy, Colour colour) {
        auto edge = [](double x0, double y0, double x1, double y1, double px, double py) {
            const double length = std::hypot(x1 - x0, y1 - y0);
            return ((x1 - x0) * (py - y0) - (y1 - y0) * (px - x0)) / length;
        };
        Shape(int(std::min({ax, bx, cx})) - 1, int(std::min({ay, by, cy})) - 1, int(std::max({ax, bx, cx})) + 2,
              int(std::max({ay, by, cy})) + 2, colour, [=](double px, double py) {
                  return std::max({-edge(ax, ay, bx, by, px, py), -edge(bx, by, cx, cy, px, py),
                                   -edge(cx, cy, ax, ay, px, py)});
              });
    }

    // Lays `other` over this canvas with its top-left at x, y.
    void Draw(CCanvas& other, int x, int y) {
        for (int row = 0; row < other.Height(); ++row) {
            const uint8_t* p = other.Surface().GetRow(row);
            for (int column = 0; column < other.Width(); ++column, p += 4) {
                if (p[3] == 0) continue;
                Blend(x + column, y + row, Colour(p[3]) << 24 | Colour(p[2]) << 16 | Colour(p[1]) << 8 | p[0]);
            }
        }
    }

    bool Save(const std::string& path) { return WritePng(path, m_surface); }

private:
    CSurface m_surface;
};

// Text drawn through the installed face.
class CLabelWriter {
public:
    CLabelWriter() : m_renderer([](const std::string&) {}) {}

    bool HasFace() { return m_renderer.HasFace(); }

    // Draws one line of `text`, `size` pixels high, with a soft shadow.
    // `align`: 0 left, 1 centred in `width`; `top` is the top of the line.
    void Write(CCanvas& canvas, const std::string& text, int left, int top, int width, int size, Colour colour,
               int align = 1) {
        if (text.empty() || !HasFace()) return;
        const int advance = m_renderer.Measure(text, size);
        const int x = align == 1 ? left + (width - advance) / 2 : left;
        Layer(canvas, text, x + 2, top + 2, size, 0xA0000000);
        Layer(canvas, text, x, top, size, colour);
    }

private:
    // The glyphs go onto a clear picture of the text's own colour first, so
    // their soft edges keep that colour when laid over the canvas.
    void Layer(CCanvas& canvas, const std::string& text, int x, int y, int size, Colour colour) {
        const int width = std::max(m_renderer.Measure(text, size), 1) + 4;
        CCanvas glyphs(width, size * 3 / 2 + 4);
        glyphs.FillRows([&](int) { return colour & 0x00FFFFFF; });
        m_renderer.Draw(glyphs.Surface(), {0, 0}, text, size, colour & 0x00FFFFFF);
        // The glyphs' alpha is their coverage; the label's own alpha scales it.
        const double alpha = Channel(colour, 24) / 255.0;
        for (int row = 0; row < glyphs.Height(); ++row) {
            uint8_t* p = glyphs.Surface().GetRow(row);
            for (int column = 0; column < glyphs.Width(); ++column) {
                p[column * 4 + 3] = uint8_t(p[column * 4 + 3] * alpha);
            }
        }
        canvas.Draw(glyphs, x, y);
    }

    CFreeTypeTextRenderer m_renderer;
};

Colour Mix(Colour a, Colour b, double t) {
    Colour out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const double v = Channel(a, shift) + (Channel(b, shift) - Channel(a, shift)) * std::clamp(t, 0.0, 1.0);
        out |= Colour(std::lround(v)) << shift;
    }
    return out;
}

constexpr Colour kLabel = Rgb(0xF4F0FF);
constexpr Colour kGold = Rgb(0xFFE8A0);

// A button 240 × 56 with its label.
void Button(CCanvas& canvas, CLabelWriter& labels, const std::string& text) {
    canvas.Panel(0, 0, 240, 56, 14, 2, 0xF0D8D0FF, 0xE0283858);
    labels.Write(canvas, text, 0, 13, 240, 26, kLabel);
}

// A character standing: hair, face, coat; `coat` and `hair` tell them apart.
void Character(CCanvas& canvas, Colour hair, Colour coat, Colour trim) {
    const double cx = canvas.Width() / 2.0;
    canvas.RoundRect(cx - 120, 300, 240, 330, 60, coat);          // the coat
    canvas.RoundRect(cx - 26, 250, 52, 70, 10, Rgb(0xF2D2B8));    // the neck
    canvas.Triangle(cx - 40, 300, cx + 40, 300, cx, 370, trim);   // the collar
    canvas.Ellipse(cx, 180, 112, 124, hair);                      // the hair behind
    canvas.Ellipse(cx, 200, 88, 100, Rgb(0xF8DCC4));              // the face
    canvas.Ellipse(cx, 128, 98, 54, hair);                        // the fringe
    canvas.Ellipse(cx - 32, 214, 9, 13, Rgb(0x302838));           // the eyes
    canvas.Ellipse(cx + 32, 214, 9, 13, Rgb(0x302838));
    canvas.Ellipse(cx, 262, 16, 6, Rgb(0xD07070));                // the mouth
}

}  // namespace

std::string WriteTemplateImages(const std::filesystem::path& imageFolder, const CTemplateTexts& texts) {
    auto text = [&texts](const std::string& key) {
        const auto found = texts.find(key);
        return found == texts.end() ? std::string() : found->second;
    };
    CLabelWriter labels;
    std::vector<std::pair<std::string, std::unique_ptr<CCanvas>>> pictures;
    auto picture = [&pictures](const std::string& name, int width, int height) -> CCanvas& {
        pictures.emplace_back(name, std::make_unique<CCanvas>(width, height));
        return *pictures.back().second;
    };

    // The title screen: a night-blue sky with soft lights, the title, a hint.
    CCanvas& titleBg = picture("title_bg.png", 1280, 720);
    titleBg.FillRows([](int y) { return Mix(Rgb(0x101838), Rgb(0x4A2C5C), y / 720.0); });
    for (int i = 0; i < 24; ++i) {
        const double x = (i * 397) % 1280, y = (i * 211) % 600 + 40, r = 20 + (i * 37) % 60;
        titleBg.Ellipse(x, y, r, r, 0x20FFE8C0);
    }
    CCanvas& logo = picture("title_logo.png", 1280, 160);
    logo.FillRows([](int y) { return Colour(std::lround(80 * std::sin(y / 160.0 * 3.14159))) << 24 | 0x101020; });
    labels.Write(logo, text("TITLE"), 0, 38, 1280, 72, kGold);
    CCanvas& hint = picture("hint.png", 1280, 40);
    labels.Write(hint, text("LABEL_HINT"), 0, 8, 1280, 20, 0xC0F4F0FF);

    // Buttons of the title, the menu and the screens.
    const std::pair<const char*, const char*> buttons[] = {
        {"btn_start.png", "LABEL_START"}, {"btn_load.png", "LABEL_LOAD"},   {"btn_save.png", "LABEL_SAVE"},
        {"btn_settings.png", "LABEL_SETTINGS"}, {"btn_quit.png", "LABEL_QUIT"}, {"btn_log.png", "LABEL_LOG"},
        {"btn_title.png", "LABEL_TITLE"}, {"btn_back.png", "LABEL_BACK"}};
    for (const auto& [name, key] : buttons) Button(picture(name, 240, 56), labels, text(key));

    // The screens over the game: a dark veil, their headings, the slots.
    picture("panel.png", 1280, 720).FillRows([](int) { return Colour(0xD8101428); });
    const std::pair<const char*, const char*> heads[] = {
        {"head_save.png", "LABEL_SAVE"}, {"head_load.png", "LABEL_LOAD"}, {"head_settings.png", "LABEL_SETTINGS"}};
    for (const auto& [name, key] : heads) labels.Write(picture(name, 480, 60), text(key), 0, 4, 480, 44, kGold, 0);
    CCanvas& slot = picture("slot.png", 800, 88);
    slot.Panel(0, 0, 800, 88, 10, 2, 0xC0A0A8E0, 0xC0202840);
    slot.RoundRect(8, 4, 144, 81, 4, 0xFF080A14);  // where the thumbnail goes

    // The settings screen: labels, switches, the slider's track and knob.
    const std::pair<const char*, const char*> settingLabels[] = {
        {"label_textspeed.png", "LABEL_TEXTSPEED"}, {"label_auto.png", "LABEL_AUTO"},
        {"label_music.png", "LABEL_MUSIC"},         {"label_effects.png", "LABEL_EFFECTS"},
        {"label_fullscreen.png", "LABEL_FULLSCREEN"}, {"label_skipunread.png", "LABEL_SKIPUNREAD"}};
    for (const auto& [name, key] : settingLabels) {
        labels.Write(picture(name, 380, 48), text(key), 0, 8, 380, 28, kLabel, 0);
    }
    for (int on = 0; on < 2; ++on) {
        CCanvas& check = picture(on ? "check_1.png" : "check_0.png", 48, 48);
        check.Panel(2, 2, 44, 44, 8, 3, Rgb(0xD8D0FF), 0xE0202840);
        if (on) check.RoundRect(12, 12, 24, 24, 4, kGold);
    }
    CCanvas& track = picture("slider_track.png", 400, 24);
    track.Panel(0, 4, 400, 16, 8, 2, Rgb(0xA0A8E0), Rgb(0x303850));
    CCanvas& knob = picture("slider_knob.png", 24, 40);
    knob.Panel(0, 0, 24, 40, 8, 2, Rgb(0x705820), kGold);

    // The message window, the name box, the click-wait glyph, the choice button.
    picture("window.png", 1200, 240).Panel(0, 0, 1200, 240, 18, 3, 0xE0A0A8E0, 0xC8101830);
    picture("namebox.png", 260, 48).Panel(0, 0, 260, 48, 12, 2, 0xF0FFE8A0, 0xF0283860);
    picture("glyph.png", 16, 16).Triangle(1, 3, 15, 3, 8, 14, kGold);
    picture("choice.png", 640, 64).Panel(0, 0, 640, 64, 16, 2, Rgb(0xD8D0FF), 0xE0283858);

    // The ending.
    CCanvas& end = picture("end.png", 1280, 720);
    end.FillRows([](int y) { return Mix(Rgb(0x080810), Rgb(0x202038), y / 720.0); });
    labels.Write(end, text("LABEL_END"), 0, 310, 1280, 64, kGold);

    // Backgrounds of the sample story: a room, and a park.
    CCanvas& room = picture("bg_room.png", 1280, 720);
    room.FillRows([](int y) { return y < 520 ? Mix(Rgb(0xE8D8C0), Rgb(0xC8B090), y / 520.0) : Rgb(0x8A6A4A); });
    room.RoundRect(760, 90, 380, 300, 6, Rgb(0xF8F4EC));
    room.RoundRect(776, 106, 348, 268, 2, Rgb(0x9CC8F0));
    room.RoundRect(946, 106, 8, 268, 0, Rgb(0xF8F4EC));
    room.RoundRect(120, 380, 420, 150, 10, Rgb(0x6A4A30));
    CCanvas& park = picture("bg_park.png", 1280, 720);
    park.FillRows([](int y) { return y < 460 ? Mix(Rgb(0x68A8E8), Rgb(0xC8E4F8), y / 460.0) : Rgb(0x6CB060); });
    for (int i = 0; i < 6; ++i) {
        const double x = 80 + i * 230;
        park.RoundRect(x - 12, 330, 24, 160, 4, Rgb(0x6A4A30));
        park.Ellipse(x, 300, 90, 80, Rgb(0x3C8040 + uint32_t(i % 2) * 0x080808));
    }
    park.Ellipse(1100, 110, 56, 56, Rgb(0xFFF4C0));

    // Two characters.
    Character(picture("chara_aoi.png", 400, 620), Rgb(0x283C78), Rgb(0x4868C0), Rgb(0xF0F0F8));
    Character(picture("chara_ren.png", 400, 620), Rgb(0x6A4028), Rgb(0x3C8050), Rgb(0xE8D8A0));

    for (auto& [name, canvas] : pictures) {
        const std::filesystem::path path = imageFolder / name;
        if (canvas->Save(path.string())) return path.string() + ": cannot be written";
    }
    return {};
}

}  // namespace korvane

// Save tags: save, load, autosave, takess, savess. None of them waits.
#include <algorithm>
#include <filesystem>
#include <optional>

#include "engine/korvane.h"
#include "engine/message_catalogue.h"
#include "engine/tags/tag_attributes.h"
#include "fs/charset.h"
#include "fs/confined_path.h"
#include "fs/file_write.h"
#include "fs/os_path.h"
#include "gfx/graphics_renderer.h"
#include "gfx/png_writer.h"
#include "gfx/surface.h"
#include "platform/replace_file.h"

namespace korvane {

namespace {

std::string OutsideSaveFolder() { return BuiltinEngineText("指定されたパスはセーブフォルダの外を指しています。"); }
std::string BadParameter() { return BuiltinEngineText("不正なパラメータです。"); }
std::string NoHeldScreenshot() {
    return BuiltinEngineText("takessタグを実行せずにsavessタグが実行されました。");
}

// "file" with ".png" appended when its last path part has no extension.
std::string PngFileName(const std::string& file) {
    const size_t part = file.find_last_of("\\/");
    const size_t start = part == std::string::npos ? 0 : part + 1;
    return file.find('.', start) == std::string::npos ? file + ".png" : file;
}

// `source` scaled to width × height by taking, for each target pixel, the
// source pixel under its centre (32-bit surfaces).
std::unique_ptr<CSurface> Scaled(const ISurface& source, int width, int height) {
    auto target = std::make_unique<CSurface>();
    if (target->Create(width, height, source.GetPixelBits(), 0)) return nullptr;
    const int bytes = source.GetBytesPerPixel();
    const int64_t sourceWidth = source.GetWidth();
    const int64_t sourceHeight = source.GetHeight();
    for (int y = 0; y < height; ++y) {
        const uint8_t* from = source.GetRow(int((int64_t(y) * 2 + 1) * sourceHeight / (int64_t(height) * 2)));
        uint8_t* to = target->GetRow(y);
        if (!from || !to) return nullptr;
        for (int x = 0; x < width; ++x) {
            const int64_t sx = (int64_t(x) * 2 + 1) * sourceWidth / (int64_t(width) * 2);
            std::copy_n(from + sx * bytes, bytes, to + int64_t(x) * bytes);
        }
    }
    return target;
}

}  // namespace

// Whether a save name stays inside the save folder; reported when not.
static bool InsideSaveFolder(CKorvane& engine, const CScriptBlock& command, const std::string& file,
                             const std::string& saveFolder) {
    std::string target;
    if (ResolveWritePath(file, saveFolder, GetEngineCharset(), &target) == EPathRefusal::None) return true;
    engine.ReportError(CKorvane::kLevelError, command, OutsideSaveFolder());
    return false;
}

// save: writes the game save "file" with the system data; without "file"
// only the system data.
void CKorvane::TagSave(CScriptBlock& command, bool) {
    const std::string& file = AttrText(command, "file");
    if (!file.empty() && !InsideSaveFolder(*this, command, file, m_config.saveDataPath)) return;
    Save(true, true, file);
}

// load: restores the game save "file"; with "type" the load ends with that
// transition. A file that fails to load changes nothing.
void CKorvane::TagLoad(CScriptBlock& command, bool) {
    const std::string file = AttrText(command, "file");
    if (!InsideSaveFolder(*this, command, file, m_config.saveDataPath)) return;
    std::string error;
    if (Load(true, file, error)) {
        ReportError(kLevelError, command, error);
        return;
    }
    if (HasAttr(command, "type")) TagTransition(command, false);
}

// autosave: "allow" 0 off, 1 at the end of the game, 2 also at every click wait.
void CKorvane::TagAutoSave(CScriptBlock& command, bool) {
    const std::string& allow = AttrText(command, "allow");
    if (allow == "0" || allow == "1" || allow == "2") m_autoSaveMode = allow[0] - '0';
}

// takess: holds a picture of the screen for savess.
void CKorvane::TagTakeScreenshot(CScriptBlock&, bool) {
    if (!m_renderer) return;
    auto frame = std::make_shared<CSurface>();
    m_renderer->Capture(*frame);
    m_heldScreenshot = frame->GetWidth() > 0 ? frame : nullptr;
}

// savess: writes the held picture scaled to "width" × "height" (the screen
// size by default) as a PNG file in the save folder.
void CKorvane::TagSaveScreenshot(CScriptBlock& command, bool) {
    if (!m_heldScreenshot) {
        ReportError(kLevelError, command, NoHeldScreenshot());
        return;
    }
    const int width = HasAttr(command, "width") ? AttrInt(command, "width") : m_config.width;
    const int height = HasAttr(command, "height") ? AttrInt(command, "height") : m_config.height;
    if (width < 1 || height < 1 || width > CSurface::kMaxSide || height > CSurface::kMaxSide) {
        ReportError(kLevelError, command, BadParameter());
        return;
    }
    std::string target;
    const ECharset charset = GetEngineCharset();
    if (ResolveWritePath(PngFileName(AttrText(command, "file")), m_config.saveDataPath, charset, &target) !=
        EPathRefusal::None) {
        ReportError(kLevelError, command, OutsideSaveFolder());
        return;
    }
    std::unique_ptr<CSurface> picture = Scaled(*m_heldScreenshot, width, height);
    std::optional<std::filesystem::path> path = ToOsPath(target, charset);
    if (!picture || !path) return;
    std::string ignored;  // a picture that cannot be written has no message of its own
    ReplaceFileContents(
        *path, [&picture](const std::filesystem::path& out) { return WritePng(out.string(), *picture); }, ignored);
}

}  // namespace korvane

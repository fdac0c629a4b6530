// Layer tags: lyc, lydel (and animedel), lyrename, lyprop, lydrag, lysave,
// flip. None of them waits.
#include <filesystem>
#include <optional>

#include "display/korvane_layer.h"
#include "display/layer_path.h"
#include "display/layer_properties.h"
#include "display/stage.h"
#include "engine/korvane.h"
#include "engine/tags/tag_attributes.h"
#include "fs/charset.h"
#include "fs/confined_path.h"
#include "fs/encoding.h"
#include "fs/file_write.h"
#include "fs/os_path.h"
#include "gfx/png_writer.h"
#include "gfx/surface_manager.h"
#include "platform/replace_file.h"

namespace korvane {

namespace {

std::string LayerNotFound() {
    return FromUtf8("指定されたレイヤーが見つかりません。");
}
std::string FileNotFound() {
    return FromUtf8("指定されたファイルは見つからないか、非対応形式です。");
}
std::string NoSurface() {
    return FromUtf8("このレイヤーにはサーフェイスがありません。");
}
std::string SurfaceNotAllocated() {
    return FromUtf8("サーフェイスの確保に失敗しました。");
}
std::string OutsideSaveFolder() {
    return FromUtf8("指定されたパスはセーブフォルダの外を指しています。");
}

CAttributeLookup LookupOf(const CScriptBlock& command) {
    return [&command](std::string_view name) { return command.FindAttribute(name); };
}

// "file" with ".png" appended when its last path part has no extension.
std::string PngFileName(const std::string& file) {
    size_t part = file.find_last_of("\\/");
    size_t start = part == std::string::npos ? 0 : part + 1;
    return file.find('.', start) == std::string::npos ? file + ".png" : file;
}

}  // namespace

std::shared_ptr<CKorvaneLayer> CKorvane::FindTagLayer(const std::string& id, bool rootAllowed) const {
    if (!m_stage) return nullptr;
    const std::shared_ptr<CKorvaneLayer>& root = m_stage->GetRoot();
    if (rootAllowed && id == "!") return root;
    return std::dynamic_pointer_cast<CKorvaneLayer>(root->FindChild(id));
}

bool CKorvane::DeleteTagLayer(const CScriptBlock& command, const std::string& id, bool restoring) {
    if (!m_stage) return true;
    CKorvaneLayer& root = *m_stage->GetRoot();
    std::vector<std::string> removed = CollectLayerPaths(root, id);
    if (root.SetChild(id, nullptr)) return true;
    if (!restoring) RecordLayerTag(command, removed);
    return false;
}

void CKorvane::RecordLayerTag(const CScriptBlock& command, const std::vector<std::string>& removed) {
    for (const std::string& path : removed) m_layerHistories.erase(path);
    const std::string& name = command.GetName();
    if (name == "lydel" || name == "animedel") return;
    const std::string& id = AttrText(command, "id");
    std::vector<CScriptBlock>& history = m_layerHistories[id];
    const bool restarts = name == "lyc" || name == "video" || (name == "anime" && AttrText(command, "mode") == "init");
    if (restarts) history.clear();
    history.push_back(command);
    if (name == "lyrename") {
        // The layer lives at "to" now: its history follows it, so the
        // rename replays after what built the layer under its old path.
        const std::string& to = AttrText(command, "to");
        if (to != id) {
            std::vector<CScriptBlock> moved = std::move(history);
            m_layerHistories.erase(id);
            m_layerHistories[to] = std::move(moved);
        }
    }
}

// lyc: creates or replaces the layer at "id" from an image file or a
// filled surface, then applies the common properties.
void CKorvane::TagLayerCreate(CScriptBlock& command, bool restoring) {
    if (!m_stage) return;  // no renderer: nothing can be shown
    std::shared_ptr<ISurface> image;
    if (HasAttr(command, "file")) image = BindImage(AttrText(command, "file"));
    if (!image && HasAttr(command, "width") && HasAttr(command, "height") && HasAttr(command, "color")) {
        const int width = AttrInt(command, "width");
        const int height = AttrInt(command, "height");
        image = CreateFilledSurface(m_stage->GetRenderer(), width, height, AttrText(command, "color"));
        // A size that is usable but too large for memory or the renderer.
        if (!image && width > 0 && height > 0) {
            ReportError(kLevelError, command, SurfaceNotAllocated());
            return;
        }
    }
    if (!image) {
        ReportError(kLevelError, command, FileNotFound());
        return;
    }
    std::shared_ptr<CKorvaneLayer> layer = m_stage->CreateImageLayer(image);
    if (HasAttr(command, "mask")) {
        // A mask that is missing or does not fit the image is left out.
        layer->SetMask(BindImage(AttrText(command, "mask")));
    }
    ApplyCommonProperties(layer->GetEditPage(), LookupOf(command));
    if (m_stage->GetRoot()->SetChild(AttrText(command, "id"), layer)) {
        ReportError(kLevelError, command, LayerNotFound());
        return;
    }
    if (!restoring) RecordLayerTag(command, {});
}

// lydel, animedel: removes the layer at "id" with everything below it.
void CKorvane::TagLayerDelete(CScriptBlock& command, bool restoring) {
    if (DeleteTagLayer(command, AttrText(command, "id"), restoring)) ReportError(kLevelError, command, LayerNotFound());
}

// lyrename: moves the layer at "id" to the path "to".
void CKorvane::TagLayerRename(CScriptBlock& command, bool restoring) {
    if (!m_stage || RenameLayer(*m_stage->GetRoot(), AttrText(command, "id"), AttrText(command, "to"))) {
        ReportError(kLevelError, command, LayerNotFound());
        return;
    }
    if (!restoring) RecordLayerTag(command, {});
}

// lyprop: sets properties of a layer, the root ("!") or, with only the
// common properties, a message layer ("~name").
void CKorvane::TagLayerProperty(CScriptBlock& command, bool restoring) {
    if (!m_stage) return;
    const std::string& id = AttrText(command, "id");
    if (!id.empty() && id[0] == '~') {
        std::shared_ptr<IDisplayObject> message = m_stage->FindMessageLayer(id.substr(1));
        if (!message) {
            ReportError(kLevelError, command, LayerNotFound());
            return;
        }
        ApplyCommonProperties(*message, LookupOf(command));
    } else {
        std::shared_ptr<CKorvaneLayer> layer = FindTagLayer(id, true);
        if (!layer) {
            ReportError(kLevelError, command, LayerNotFound());
            return;
        }
        CImageLoader loadImage = [this](const std::string& file) { return BindImage(file); };
        ApplyLayerProperties(*layer, LookupOf(command), loadImage);
    }
    if (!restoring) RecordLayerTag(command, {});
}

// lydrag: starts dragging the layer as if it had just been pressed.
void CKorvane::TagLayerDrag(CScriptBlock& command, bool) {
    std::shared_ptr<CKorvaneLayer> layer = FindTagLayer(AttrText(command, "id"), false);
    if (!layer) {
        ReportError(kLevelError, command, LayerNotFound());
        return;
    }
    layer->BeginDrag();
}

// lysave: writes the layer's image to a PNG file.
void CKorvane::TagLayerSave(CScriptBlock& command, bool) {
    std::shared_ptr<CKorvaneLayer> layer = FindTagLayer(AttrText(command, "id"), false);
    if (!layer) {
        ReportError(kLevelError, command, LayerNotFound());
        return;
    }
    std::shared_ptr<ISurface> image = layer->GetImage();
    if (!image) {
        ReportError(kLevelError, command, NoSurface());
        return;
    }
    // The picture goes below the save folder, whatever the name says.
    std::string target;
    const ECharset charset = GetEngineCharset();
    if (ResolveWritePath(PngFileName(AttrText(command, "file")), m_config.saveDataPath, charset, &target) !=
        EPathRefusal::None) {
        ReportError(kLevelError, command, OutsideSaveFolder());
        return;
    }
    std::optional<std::filesystem::path> path = ToOsPath(target, charset);
    // A file that cannot be written has no message of its own; nothing is written.
    if (path) {
        std::string ignored;
        ReplaceFileContents(
            *path, [&image](const std::filesystem::path& file) { return WritePng(file.string(), *image); }, ignored);
    }
}

// flip: shows the back pages of every layer at once (not during a debug skip).
void CKorvane::TagFlip(CScriptBlock&, bool) {
    if (!m_stage || m_debugSkipTarget >= 0) return;
    // A running transition ends through its tween, so its wait ends too.
    if (!FinishRunningTransition()) EndTransition();
}

}  // namespace korvane

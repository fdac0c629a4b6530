// IVarHost: what the var tag needs from the rest of the engine.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "script/script_block.h"

namespace korvane {

class CKorvaneVariables;

// A layer's properties as get_layer_info lists them; fractions are kept
// here and truncated by the var tag.
struct SLayerInfo {
    std::string id;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    double alpha = 0;   // 0-255
    double xscale = 0;  // percent
    double yscale = 0;  // percent
    double rotate = 0;  // degrees
    double layermode = 0;
    double negative = 0;
    double grayscale = 0;
    double colormultiply = 0;
    double visible = 0;
};

struct SSoundInfo {
    std::string id;
    bool playing = false;
    int32_t gain = 0;  // per mille
    int32_t pan = 0;   // -1000..1000
};

// The recorded tags of a message layer's page or a backlog page. With
// "allfont" the font states come first, each as a `font` tag listing every
// font property.
struct STagRecord {
    std::vector<CScriptBlock> fontStates;
    std::vector<CScriptBlock> tags;
};

struct SSize {
    int32_t width = 0;
    int32_t height = 0;
};

struct SSizeF {
    double width = 0;
    double height = 0;
};

// Implemented by the engine core; everything runs on the main thread. The
// queries about subsystems answer "absent" (nullopt, empty list, 0 or
// false) when there is no such layer, page, sound or window.
class IVarHost {
public:
    virtual ~IVarHost() = default;

    virtual CKorvaneVariables& Variables() = 0;
    // `message` is engine text; the report names `command` (the var tag).
    virtual void ReportError(int level, const CScriptBlock& command, std::string_view message) = 0;
    // One draw of the engine's generator, 0..65535.
    virtual int32_t DrawRandom() = 0;
    // Seconds since 1970-01-01 00:00 UTC.
    virtual int64_t UnixTimeNow() = 0;

    // Start-up values: the game and save folders (engine paths without a
    // trailing separator) and the command-line arguments.
    virtual std::string GameDataPath() = 0;
    virtual std::string SaveDataPath() = 0;
    virtual std::map<std::string, std::string> ApplicationArguments() = 0;
    // ini.Width × ini.Height, or the display's size where those are 0.
    virtual SSize LogicalScreenSize() = 0;

    virtual bool IsFullscreen() = 0;
    virtual bool IsMinimized() = 0;

    // The current message layer's size; nullopt without one.
    virtual std::optional<SSizeF> CurrentMessageLayerSize() = 0;
    // nullopt when the layer has no record.
    virtual std::optional<STagRecord> MessageLayerTags(std::string_view layerId) = 0;
    virtual int32_t BacklogPageCount() = 0;
    // nullopt when there is no such page.
    virtual std::optional<STagRecord> BacklogPageTags(int32_t page) = 0;

    virtual std::optional<SLayerInfo> FindLayer(std::string_view id) = 0;
    // Every layer the layer tree lists when asked for all, in its order.
    virtual std::vector<SLayerInfo> ListLayers() = 0;
    virtual std::optional<SSoundInfo> FindSound(std::string_view id) = 0;
    virtual std::vector<SSoundInfo> ListSounds() = 0;

    // Installed font family names in UTF-8 (fixed-pitch ones only with
    // `monospace`), vertical faces ("@" names) included.
    virtual std::vector<std::string> InstalledFontFamilies(bool monospace) = 0;
};

}  // namespace korvane

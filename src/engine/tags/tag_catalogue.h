// The tag catalogue for tools: every tag name of the scenario language with
// the attributes it knows, which of them name files, and which name an
// event handler's position. Kept beside the command table; the engine test
// checks that every registered tag has an entry.
#pragma once

#include <span>
#include <string_view>

namespace korvane {

enum class EFileKind {
    Image,   // resolved like the surface manager: as given, then ".png", ".jpg", ".psd"
    Sound,   // as given, then ".ogg", ".wav"
    Script,  // as given, then ".iet"
    Video,   // as given
};

struct STagInfo {
    const char* name;
    // Space-separated attribute names; "*" accepts any (open sets: var
    // functions, filters, settings of subsystems still to come).
    const char* attributes;
    // "attribute:kind" pairs (kind: image, sound, script, video) of literal
    // file names, space-separated.
    const char* files;
    // The tag names a position by "file" and "label" (jumps, calls and event
    // handlers); an empty "file" means the file of the tag.
    bool namesPosition;
};

std::span<const STagInfo> TagCatalogue();
// The entry of `name`, or null for a name the language does not know.
const STagInfo* FindTagInfo(std::string_view name);
// Whether `info` lists `attribute` (or accepts any). Positional attributes
// ("0", "1", …) are never known.
bool TagKnowsAttribute(const STagInfo& info, std::string_view attribute);

}  // namespace korvane

// The starter game of "korvane-tool new": its text files (compiled in from
// template/), and the pictures and sounds our generators make for it.
#pragma once

#include <cstddef>
#include <filesystem>
#include <map>
#include <string>

namespace korvane {

// One file below template/: "game/…" is written into every new game,
// "en/…" and "ja/…" only for that language.
struct STemplateFile {
    const char* path;
    const unsigned char* bytes;
    size_t size;
};

extern const STemplateFile kTemplateFiles[];
extern const size_t kTemplateFileCount;

// The texts of a language (its text.ini, KEY=value lines) and the title.
using CTemplateTexts = std::map<std::string, std::string>;

// Draws the pictures into `folder`/image (which must exist), their labels
// from the LABEL_ texts and TITLE. Returns an empty text, or what failed.
std::string WriteTemplateImages(const std::filesystem::path& imageFolder, const CTemplateTexts& texts);

// Writes the music and effects into `soundFolder` as Ogg Vorbis. Returns an
// empty text, or what failed.
std::string WriteTemplateSounds(const std::filesystem::path& soundFolder);

}  // namespace korvane

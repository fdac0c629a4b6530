// CSoundLoaders: sound name resolution over the loaders' extension lists.
#pragma once

#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "fs/file_factory.h"
#include "media/sound_loader.h"

namespace korvane {

// Holds the Vorbis loader, then the WAVE loader. Main thread.
class CSoundLoaders final : public ISoundLoader {
public:
    // Files come from `files` (pack-aware in the engine).
    explicit CSoundLoaders(std::shared_ptr<const CFileFactory> files);

    const std::vector<std::string>& GetExtensions() const override { return m_extensions; }
    // Every loader in order on the open file until one reads it.
    std::unique_ptr<ISound> Load(CFile& file) const override;

    // The sound called `name`. When the file opens under that name, the
    // loader whose extensions hold the name's extension reads it (every
    // loader in turn when none does); otherwise the name with "." and each
    // extension of each loader is tried. A name ending in "_a" (before the
    // extension) continues with the "_b" file of the same folder and
    // extension when that exists and has the same format. Null when nothing
    // can be read.
    std::unique_ptr<ISound> Load(std::string_view name) const;

private:
    std::unique_ptr<ISound> LoadOpen(CFile& file, const std::string& extension) const;
    std::unique_ptr<ISound> WithLoopPart(std::unique_ptr<ISound> intro, const std::string& path) const;

    std::shared_ptr<const CFileFactory> m_files;
    std::vector<std::shared_ptr<ISoundLoader>> m_loaders;
    std::vector<std::string> m_extensions;
};

}  // namespace korvane

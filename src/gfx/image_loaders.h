// CImageLoaders: the list of image loaders and how an image name finds its file.
#pragma once

#include <memory>
#include <string_view>
#include <vector>

#include "fs/file_factory.h"
#include "gfx/image_loader.h"

namespace korvane {

// Holds the file factory and the loaders in registration order: PNG, JPEG,
// then PSD, so a name without extension finds its png file before its jpg
// file before its psd file. Loading is safe from several threads at once
// as long as no loader is added meanwhile.
class CImageLoaders final : public IImageLoader {
public:
    // Registers CPng, CJpg and CPsdLoader.
    explicit CImageLoaders(std::shared_ptr<const CFileFactory> files);

    // Appends `loader`; ignored when that loader is already present.
    void Add(std::shared_ptr<IImageLoader> loader);
    const std::vector<std::shared_ptr<IImageLoader>>& GetLoaders() const { return m_loaders; }

    // Every loader's extensions, in registration order.
    const std::vector<std::string>& GetExtensions() const override { return m_extensions; }
    // Tries every loader in order on the open file, each from the position
    // the file had, until one succeeds. Returns true when none does.
    bool Load(ISurface& surface, CFile& file, CImageMetadata& metadata) override;
    // Opens `name` through the file factory and decodes it with the loader
    // of its extension; failing that, opens name + "." + each extension of
    // each loader in order and decodes the first file that opens with its
    // loader, going on to the next candidate when decoding fails. Returns
    // true when nothing was found or decodable.
    bool Load(ISurface& surface, std::string_view name, CImageMetadata& metadata) const;

private:
    std::shared_ptr<const CFileFactory> m_files;
    std::vector<std::shared_ptr<IImageLoader>> m_loaders;
    std::vector<std::string> m_extensions;
};

}  // namespace korvane

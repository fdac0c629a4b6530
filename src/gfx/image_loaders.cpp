// Image name resolution over the loaders' extension lists.
#include "gfx/image_loaders.h"

#include <algorithm>

#include "fs/file_name.h"
#include "gfx/jpeg_loader.h"
#include "gfx/png_loader.h"
#include "gfx/psd_loader.h"

namespace korvane {

CImageLoaders::CImageLoaders(std::shared_ptr<const CFileFactory> files) : m_files(std::move(files)) {
    Add(std::make_shared<CPng>());
    Add(std::make_shared<CJpg>());
    Add(std::make_shared<CPsdLoader>());
}

void CImageLoaders::Add(std::shared_ptr<IImageLoader> loader) {
    // The duplicate test compares pointers, so a second instance of an already registered loader
    // type is still added; a null loader is ignored.
    if (!loader || std::find(m_loaders.begin(), m_loaders.end(), loader) != m_loaders.end()) {
        return;
    }
    const std::vector<std::string>& extensions = loader->GetExtensions();
    // Extensions are appended as given, so one listed by two loaders appears twice and the earlier
    // loader wins it in the name search.
    m_extensions.insert(m_extensions.end(), extensions.begin(), extensions.end());
    m_loaders.push_back(std::move(loader));
}

bool CImageLoaders::Load(ISurface& surface, CFile& file, CImageMetadata& metadata) {
    const int64_t start = file.Tell();
    for (const std::shared_ptr<IImageLoader>& loader : m_loaders) {
        // A failed loader may have moved the file position, so it is restored before each attempt;
        // a negative Tell fails the load before any loader runs.
        if (start < 0 || file.Seek(start, CFile::kSeekSet) != 0) {
            return true;
        }
        if (!loader->Load(surface, file, metadata)) {
            return false;
        }
    }
    return true;
}

bool CImageLoaders::Load(ISurface& surface, std::string_view name, CImageMetadata& metadata) const {
    if (!m_files) {
        return true;
    }
    std::unique_ptr<CFile> file = m_files->Create();
    // When the name opens as given, only the first loader listing its extension is tried; if that
    // decode fails, the loop breaks and the search continues with the suffixed names below.
    if (!file->Open(name)) {
        const std::string extension = CFileName(name).GetExtension();
        for (const std::shared_ptr<IImageLoader>& loader : m_loaders) {
            const std::vector<std::string>& list = loader->GetExtensions();
            if (std::find(list.begin(), list.end(), extension) != list.end()) {
                if (!loader->Load(surface, *file, metadata)) {
                    return false;
                }
                break;
            }
        }
    }
    // Registration order sets the search order: every extension of the first loader is tried
    // before any of the next.
    for (const std::shared_ptr<IImageLoader>& loader : m_loaders) {
        for (const std::string& extension : loader->GetExtensions()) {
            std::string candidate(name);
            candidate += '.';
            candidate += extension;
            if (!file->Open(candidate) && !loader->Load(surface, *file, metadata)) {
                return false;
            }
        }
    }
    return true;
}

}  // namespace korvane

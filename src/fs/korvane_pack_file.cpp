// CKorvanePackFile: the file every loader opens; magic paths, then plain files, then pack archives.
#include "fs/korvane_pack_file.h"

#include <string>

#include "fs/magic_path.h"

namespace korvane {

std::unique_ptr<CFile> CKorvanePackFile::Clone(bool copyState) const {
    auto copy = std::make_unique<CKorvanePackFile>();
    if (copyState) CopyPackStateTo(*copy);
    return copy;
}

bool CKorvanePackFile::Open(std::string_view path) {
    Close();
    std::string expanded;
    if (ExpandMagicPath(path, m_charset, &expanded)) return true;
    return CPackFile::Open(expanded);
}

}  // namespace korvane

// CKorvanePackFile: the file every loader opens; magic paths, then plain files, then pack archives.
#pragma once

#include <memory>
#include <string_view>

#include "fs/pack_file.h"

namespace korvane {

class CKorvanePackFile : public CPackFile {
public:
    std::unique_ptr<CFile> Clone(bool copyState) const override;
    // Expands a leading magic name (":save\x.dat"), then resolves the name
    // as CPackFile does. An empty or unknown magic name fails, and so does
    // a name that leaves the folders scripts may read (SetScriptReadFolders)
    // or, after a magic name, climbs above its base through `..`.
    bool Open(std::string_view path) override;
};

}  // namespace korvane

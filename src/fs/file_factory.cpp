// File factories: loaders ask one for a new file per resource, plain or pack-aware.
#include "fs/file_factory.h"

#include "fs/korvane_pack_file.h"

namespace korvane {

std::unique_ptr<CFile> CFileFactory::Create() const { return std::make_unique<CFile>(); }

std::unique_ptr<CFile> CKorvanePackFileFactory::Create() const { return std::make_unique<CKorvanePackFile>(); }

}  // namespace korvane

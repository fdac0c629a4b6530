// File factories: loaders ask one for a new file per resource, plain or pack-aware.
#pragma once

#include <memory>

#include "fs/file.h"

namespace korvane {

// Creates plain CFiles, so a loader holding it reads only real files.
class CFileFactory {
public:
    virtual ~CFileFactory() = default;
    // A new closed file with the engine character set.
    virtual std::unique_ptr<CFile> Create() const;
};

// Creates CKorvanePackFiles, so a loader holding it also reads magic paths
// and pack archive entries.
class CKorvanePackFileFactory : public CFileFactory {
public:
    std::unique_ptr<CFile> Create() const override;
};

}  // namespace korvane

// The process-wide path of the root pack archive.
#include "fs/root_pack.h"

#include <mutex>

namespace korvane {

namespace {
std::mutex g_mutex;
std::string g_rootPackPath = "root.pfs";
}  // namespace

std::string GetRootPackPath() {
    std::lock_guard lock(g_mutex);
    return g_rootPackPath;
}

void SetRootPackPath(const std::string& path) {
    std::lock_guard lock(g_mutex);
    g_rootPackPath = path;
}

}  // namespace korvane

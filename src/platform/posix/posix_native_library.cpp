// CNativeLibrary on POSIX: dlopen of an absolute path, never a search.
#include "platform/native_library.h"

#include <dlfcn.h>

namespace korvane {

std::unique_ptr<CNativeLibrary> CNativeLibrary::Open(const std::filesystem::path& absolutePath, std::string& error) {
    // A name without a slash would make the loader search its folders.
    if (!absolutePath.is_absolute()) {
        error = "not an absolute path";
        return nullptr;
    }
    void* handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) {
        const char* text = dlerror();
        error = text ? text : "cannot be loaded";
        return nullptr;
    }
    return std::unique_ptr<CNativeLibrary>(new CNativeLibrary(handle));
}

CNativeLibrary::~CNativeLibrary() { dlclose(m_handle); }

void* CNativeLibrary::Find(const std::string& name) const { return dlsym(m_handle, name.c_str()); }

}  // namespace korvane

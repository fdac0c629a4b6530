// CNativeLibrary: one native plug-in library loaded from an exact path.
#pragma once

#include <filesystem>
#include <memory>
#include <string>

namespace korvane {

class CNativeLibrary {
public:
    // Loads the library at `absolutePath` with no search path (the caller
    // resolved and checked it). Null on failure with `error` set to the
    // loader's own text.
    static std::unique_ptr<CNativeLibrary> Open(const std::filesystem::path& absolutePath, std::string& error);

    // Unloads the library.
    ~CNativeLibrary();
    CNativeLibrary(const CNativeLibrary&) = delete;
    CNativeLibrary& operator=(const CNativeLibrary&) = delete;

    // The exported symbol `name`, or null.
    void* Find(const std::string& name) const;

private:
    explicit CNativeLibrary(void* handle) : m_handle(handle) {}
    void* m_handle;
};

}  // namespace korvane

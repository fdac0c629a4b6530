// CNativePlugins: the native libraries of the callnative tag, loaded once
// each and only from inside the game folder.
#pragma once

#include <map>
#include <memory>
#include <string>

namespace korvane {

class CNativeLibrary;

class CNativePlugins {
public:
    // `gameFolder`: the engine path every module must lie inside.
    explicit CNativePlugins(std::string gameFolder);
    ~CNativePlugins();

    // Calls `method` of library `module` (an engine path in the game
    // folder): `const char* method(const char* parameter)`. When it returns
    // a text and the library exports "Delete", the text is copied and
    // handed back to "Delete"; the copy is `result`. Otherwise `result` is
    // empty. True when the module is refused or cannot be loaded, or the
    // method is missing, with `error` (engine text) saying why.
    bool Call(const std::string& module, const std::string& method, const std::string& parameter,
              std::string& result, std::string& error);

private:
    // The loaded library of `module`, loading it on first use.
    CNativeLibrary* Load(const std::string& module, std::string& error);

    std::string m_gameFolder;
    std::map<std::string, std::unique_ptr<CNativeLibrary>> m_libraries;
};

}  // namespace korvane

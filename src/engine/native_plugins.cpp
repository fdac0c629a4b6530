// CNativePlugins: callnative's libraries, confined to the game folder.
#include "engine/native_plugins.h"

#include <algorithm>
#include <filesystem>

#include "engine/message_catalogue.h"
#include "fs/confined_path.h"
#include "fs/os_path.h"
#include "platform/native_library.h"

namespace korvane {

namespace fs = std::filesystem;

namespace {

using CNativeFunction = const char* (*)(const char*);
using CDeleteFunction = void (*)(const char*);

// Error text: the catalogue message in the engine character set, then ": module (reason)".
std::string Refused(const std::string& module, const std::string& why) {
    return BuiltinEngineText("ネイティブモジュールを読み込めません") + ": " + module + " (" + why + ")";
}

// Compares whole path components, so "/game2/x" is not below "/game"; a path equal to the folder
// also counts as below it.
bool IsBelow(const fs::path& path, const fs::path& folder) {
    auto [end, unused] = std::mismatch(folder.begin(), folder.end(), path.begin(), path.end());
    return end == folder.end();
}

}  // namespace

CNativePlugins::CNativePlugins(std::string gameFolder) : m_gameFolder(std::move(gameFolder)) {}

CNativePlugins::~CNativePlugins() = default;

CNativeLibrary* CNativePlugins::Load(const std::string& module, std::string& error) {
    // Libraries are cached under the module name as given; only successful loads are stored, so a
    // refused or failed module is tried again on every call.
    auto loaded = m_libraries.find(module);
    if (loaded != m_libraries.end()) return loaded->second.get();
    const ECharset charset = GetEngineCharset();
    std::string resolved;
    // The module is first confined to the game folder as an engine path; a refusal is reported
    // with its reason text.
    EPathRefusal refusal = ResolveWritePath(module, m_gameFolder, charset, &resolved);
    if (refusal != EPathRefusal::None) {
        error = Refused(module, PathRefusalText(refusal));
        return nullptr;
    }
    std::optional<fs::path> osPath = ToOsPath(resolved, charset);
    // An empty game folder means the current directory.
    std::optional<fs::path> osFolder = ToOsPath(m_gameFolder.empty() ? std::string(".") : m_gameFolder, charset);
    fs::path found;
    // The file is looked up ignoring case; `found` receives the spelling on disk.
    if (!osPath || !osFolder || !ResolveIgnoringCase(*osPath, &found)) {
        error = Refused(module, "no such file in the game folder");
        return nullptr;
    }
    // Checked once more on the file the loader will map, every link followed.
    std::error_code code;
    fs::path real = fs::canonical(found, code);
    fs::path realFolder = fs::canonical(*osFolder, code);
    if (code || !IsBelow(real, realFolder) || !fs::is_regular_file(real, code)) {
        error = Refused(module, "outside the game folder");
        return nullptr;
    }
    std::string loaderError;
    // The canonical path is the one opened, so the file checked above is the file that gets
    // loaded.
    std::unique_ptr<CNativeLibrary> library = CNativeLibrary::Open(real, loaderError);
    if (!library) {
        error = Refused(module, loaderError);
        return nullptr;
    }
    return (m_libraries[module] = std::move(library)).get();
}

bool CNativePlugins::Call(const std::string& module, const std::string& method, const std::string& parameter,
                          std::string& result, std::string& error) {
    // Cleared first, so every failure, and every call whose text is not taken, ends with an empty
    // result.
    result.clear();
    CNativeLibrary* library = Load(module, error);
    if (!library) return true;
    // The symbol is cast to the callnative signature without any check that it really has that
    // signature.
    auto function = reinterpret_cast<CNativeFunction>(library->Find(method));
    if (!function) {
        error = BuiltinEngineText("ネイティブモジュールに指定された関数がありません") + ": " + method;
        return true;
    }
    const char* returned = function(parameter.c_str());
    auto release = reinterpret_cast<CDeleteFunction>(library->Find("Delete"));
    // Without "Delete" the text belongs to the library and cannot be
    // released: it is not taken.
    if (returned && release) {
        result = returned;
        release(returned);
    }
    // Success even when the function returned null or its text was not taken.
    return false;
}

}  // namespace korvane

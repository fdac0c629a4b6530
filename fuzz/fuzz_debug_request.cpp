// Fuzz target: the debugging server's request parsing and routes, with a
// target that holds nothing; every answer must be a whole HTTP response.
#include <cstdint>
#include <string>

#include "net/debug_actor.h"

namespace {

// Stub debug target: one known variable, fixed text for trace, memory and JSON views, no layer
// images, and success for every action, so only the actor's own parsing and routing decide each
// answer.
class CEmptyTarget final : public korvane::IDebugTarget {
public:
    std::optional<std::string> Variable(const std::string& name) override {
        // The one readable variable, holding a quote, a backslash and a newline.
        if (name == "f.x") return std::string("va\"l\\ue\n");
        return std::nullopt;
    }
    std::string Trace() override { return "main.iet(1): \n"; }
    std::string MemoryLayer() override { return "0\n0\n0\n"; }
    void DumpFontCache() override {}
    bool ReadStaticFile(const std::string& relative, std::string& bytes) override {
        // The checked name never climbs out or starts at the root.
        const std::string wrapped = "/" + relative + "/";
        // Wrapping the name in slashes lets one search catch a ".." segment anywhere, for example
        // "../a" becomes "/../a/" and "a/.." becomes "/a/../".
        if (relative.empty() || relative[0] == '/' || wrapped.find("/../") != std::string::npos) __builtin_trap();
        bytes = relative;
        // The bytes are the name itself; only "index.html" counts as found.
        return relative == "index.html";
    }
    bool RunLua(const std::string&, const std::string&, const std::vector<std::string>&, std::string& result) override {
        result = "ran";
        return true;
    }
    std::string VariablesJson() override { return "{}"; }
    std::string LayersJson() override { return "[]"; }
    std::string GlyphsJson() override { return "{}"; }
    std::string LogJson(uint64_t) override { return "{}"; }
    bool LayerPng(const std::string&, std::string&) override { return false; }
    bool SetVariable(const std::string&, const std::string&, std::string&) override { return true; }
    bool Reload(std::string&) override { return true; }
    bool JumpTo(const std::string&, const std::string&, std::string&) override { return true; }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace korvane;
    CEmptyTarget target;
    CDebugActor actor(target, "token");
    if (size == 0) return 0;
    // The first byte picks a chunk size from 1 to 32 and the rest arrives in chunks of that size,
    // for example 40 gives 9: bytes 1 to 9, then 10 to 18, and so on.
    const size_t step = size_t(data[0] % 32) + 1;
    for (size_t at = 1; at < size; at += step) {
        actor.Receive(reinterpret_cast<const char*>(data + at), std::min(step, size - at));
    }
    // Every queued answer, whatever the input, starts with the status line prefix and contains the
    // blank line that ends the headers.
    for (const std::string& answer : actor.Output()) {
        if (answer.compare(0, 9, "HTTP/1.1 ") != 0 || answer.find("\r\n\r\n") == std::string::npos) __builtin_trap();
    }
    return 0;
}

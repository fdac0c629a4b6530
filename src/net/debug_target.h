// IDebugTarget: what the debugging server asks of the engine. The engine
// core implements it; tests implement it with plain values.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace korvane {

class IDebugTarget {
public:
    virtual ~IDebugTarget() = default;

    // The value of a variable as text; none for an unknown one.
    virtual std::optional<std::string> Variable(const std::string& name) = 0;
    // "file(line): " lines of the position and the call stack.
    virtual std::string Trace() = 0;
    // The three lines of surface and glyph memory.
    virtual std::string MemoryLayer() = 0;
    // Writes the glyph cache to "_font_cache/".
    virtual void DumpFontCache() = 0;
    // A file below the server root. `relative` is already checked: names
    // joined by "/", none empty, "." or "..". False when there is none.
    virtual bool ReadStaticFile(const std::string& relative, std::string& bytes) = 0;
    // Runs `chunk`, then the Lua function `function` with `arguments`;
    // `result` receives its result or the error text. False when no Lua
    // host is installed (nothing ran).
    virtual bool RunLua(const std::string& chunk, const std::string& function,
                        const std::vector<std::string>& arguments, std::string& result) = 0;

    // The inspector's views, each a JSON text in UTF-8.
    virtual std::string VariablesJson() = 0;
    virtual std::string LayersJson() = 0;
    virtual std::string GlyphsJson() = 0;
    // Log lines numbered from `since` on, and the next number.
    virtual std::string LogJson(uint64_t since) = 0;
    // The image of the layer at a dotted path as PNG; false without one.
    virtual bool LayerPng(const std::string& id, std::string& png) = 0;
    // The inspector's actions; false with `message` set when refused.
    virtual bool SetVariable(const std::string& name, const std::string& value, std::string& message) = 0;
    virtual bool Reload(std::string& message) = 0;
    virtual bool JumpTo(const std::string& file, const std::string& label, std::string& message) = 0;
};

// A JSON string literal of `text` (quotes, backslashes and control
// characters escaped; bytes above 127 pass as they are).
std::string JsonQuoted(const std::string& text);

}  // namespace korvane

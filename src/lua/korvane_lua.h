// CLua: the engine's one Lua state, the "CLua" object scripts receive, and
// the calls the engine makes into Lua (functions by name, hooks, filters).
#pragma once

#include <string>

#include "engine/lua_host.h"

struct lua_State;

namespace korvane {

class CKorvane;

class CLua final : public ILuaHost {
public:
    // Opens the state with the standard libraries, LuaSocket, "pluto" and
    // the "CLua" class. The engine must outlive the object (it owns it).
    explicit CLua(CKorvane& engine);
    ~CLua() override;
    CLua(const CLua&) = delete;
    CLua& operator=(const CLua&) = delete;

    bool RunChunk(const std::string& chunk, const std::string& chunkName, std::string& error) override;
    bool CallFunction(const std::string& name, const CScriptBlock* attributes, std::string& error) override;
    bool CallHook(const std::string& name, const std::string& file, std::string& error) override;
    bool FilterTag(const CScriptBlock& command, int& answer, std::string& error) override;
    bool FilterEvent(const CScriptBlock& handler, int& answer, std::string& error) override;
    bool FilterLog(const std::string& line, int& answer, std::string& error) override;
    bool HasLogFilter() const override;

    // Direct execution of Lua text (the debugging tool): true on failure,
    // LastError() then holds the message.
    bool RunText(const std::string& text);
    // The message of the last failed call, or the response text set by
    // setHttpResponse.
    const std::string& LastError() const { return m_lastError; }
    void SetLastError(std::string text) { m_lastError = std::move(text); }

    CKorvane& Engine() { return m_engine; }
    lua_State* State() { return m_state; }

    // Pushes the engine object (the argument every called function gets first).
    void PushSelf();
    // The filters, each a registry reference (LUA_NOREF while not set):
    // replaced by the methods setTagFilter, setEventFilter, setLogFilter
    // with the value at `index`.
    void SetTagFilter(int index) { Replace(m_tagFilter, index); }
    void SetEventFilter(int index) { Replace(m_eventFilter, index); }
    void SetLogFilter(int index) { Replace(m_logFilter, index); }

    // An error report of the engine from Lua code: it names the running
    // calllua tag, else the Lua file and line (when the caller runs from a
    // file chunk).
    void ReportError(const std::string& message);
    // "<method>の引数が不正です".
    void ReportBadArguments(const char* method);
    // The Lua file chunk that called the running method: its name (without
    // "@") and current line. False when the caller is no file chunk.
    bool CallerFile(std::string& file, int& line);

private:
    void Replace(int& reference, int index);
    // Pushes the function `name` (dotted) found from the globals; false
    // (nothing pushed) when some part is missing or it is no function.
    bool PushFunction(const std::string& name);
    // Calls the function under `arguments` values on the stack; one result
    // left on the stack on success. True on failure with the message in
    // `error` (and nothing left).
    bool ProtectedCall(int arguments, std::string& error);
    // The number on the top of the stack (0 when it is none), popped.
    int PopAnswer();
    // Calls the filter function on the stack top with the engine object and
    // `extra` values pushed by `pushArguments`.
    template <class Push>
    bool CallFilter(Push pushArguments, int& answer, std::string& error);

    CKorvane& m_engine;
    lua_State* m_state = nullptr;
    std::string m_lastError;
    int m_self;  // registry reference of the engine object
    int m_tagFilter;
    int m_eventFilter;
    int m_logFilter;
    const CScriptBlock* m_callingCommand = nullptr;  // the calllua tag running
};

}  // namespace korvane

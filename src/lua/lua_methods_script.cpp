// CLua methods on scripts, files and filters: include, debug, debugSkip,
// setHttpResponse, now, random, convertEncoding, file, isFileExists,
// setMagicPath, tag, enqueueTag, var, setTagFilter, setEventFilter, setLogFilter.
#include "engine/expr/korvane_variables.h"
#include "engine/korvane.h"
#include "engine/message_catalogue.h"
#include "fs/encoding.h"
#include "fs/file.h"
#include "fs/korvane_pack_file.h"
#include "fs/magic_path.h"
#include "lua/lua_binding.h"

namespace korvane {

namespace {

// The detector looks at no more than this many bytes of a source.
constexpr size_t kDetectLimit = 8192;

// Reads a whole file through the virtual file system; false when missing.
bool ReadGameFile(const std::string& name, std::string& bytes) {
    // Open returns true on failure, as IsFileExists also relies on, so a missing file gives false.
    // Otherwise ReadWholeFile decides the result.
    CKorvanePackFile file;
    if (file.Open(name)) return false;
    return ReadWholeFile(file, bytes);
}

// include(file): runs a Lua file as a chunk named "@" + file, so errors and
// debug output point into it. An error inside it goes on to the caller.
int Include(CLua& host, lua_State* state) {
    std::string name;
    std::string bytes;
    if (!ArgText(state, 2, name)) {
        host.ReportBadArguments("include");
        return 0;
    }
    if (!ReadGameFile(name, bytes)) {
        host.ReportError(BuiltinEngineText("includeで対象のファイルが見つかりません"));
        return 0;
    }
    // The "@" marks a file chunk, which CallerFile recognises and strips. Debug prefixes and tags
    // built inside the file therefore name it.
    const std::string chunkName = "@" + name;
    // On a syntax error, loadbuffer leaves the message on top and kRaiseError raises it. On
    // success, the wrapper calls the loaded function with no arguments after name and bytes are
    // destroyed. A runtime error in the file then reaches the caller without skipping destructors,
    // and the chunk's return values are dropped.
    if (luaL_loadbuffer(state, bytes.data(), bytes.size(), chunkName.c_str()) != 0) return kRaiseError;
    return kCallChunk;
}

// debug(text | {level, data, raw}): a log line, indented by the call
// depth, prefixed with the Lua file and line (or "Lua: ") unless raw.
int Debug(CLua& host, lua_State* state) {
    std::string text;
    int32_t level = 0;
    bool raw = false;
    // In the table form each field is optional: level defaults to 0, data to empty text, and raw
    // to false.
    if (ArgTable(state, 2)) {
        FieldInt(state, 2, "level", level);
        FieldText(state, 2, "data", text);
        FieldBool(state, 2, "raw", raw);
    } else if (!ArgText(state, 2, text)) {
        host.ReportBadArguments("debug");
        return 0;
    }
    CKorvane& engine = host.Engine();
    // The line is dropped when debug mode is off or its level is above the engine's. For example,
    // level 3 with debug level 2 logs nothing.
    if (engine.DebugMode() == 0 || engine.DebugLevel() < level) return 0;
    std::string prefix;
    if (!raw) {
        std::string file;
        int line = 0;
        // An example prefix is "a.lua(12): "; calls not made from a file chunk get "Lua: ".
        prefix = host.CallerFile(file, line) ? file + "(" + std::to_string(line) + "): " : std::string("Lua: ");
    }
    engine.Log(level, prefix + text);
    return 0;
}

// debugSkip({index | line | label}): skips forward in the current file to
// that command, then calls onDebugSkipOut.
int DebugSkip(CLua& host, lua_State* state) {
    CKorvane& engine = host.Engine();
    // The script is the one the caret is in. Without it, or without a table argument, the call is
    // reported.
    const SParsedScript* script = engine.FindScript(engine.Caret().file);
    int32_t index = -1;
    int32_t line = 0;
    std::string label;
    if (!ArgTable(state, 2) || !script) {
        host.ReportBadArguments("debugSkip");
        return 0;
    }
    // The first field found wins, in the order index, line, label. The empty branch is enough
    // because FieldInt has already stored index.
    if (FieldInt(state, 2, "index", index)) {
    } else if (FieldInt(state, 2, "line", line)) {
        for (size_t i = 0; i < script->commands.size(); ++i) {
            if (script->commands[i].GetLine() >= line) {
                index = int32_t(i);
                break;
            }
        }
    } else if (FieldText(state, 2, "label", label)) {
        auto found = script->labels.find(label);
        if (found != script->labels.end()) index = found->second;
    }
    // A line or label with no match, or a negative index field, leaves index below 0, and the call
    // is reported.
    if (index < 0) {
        host.ReportBadArguments("debugSkip");
        return 0;
    }
    engine.SetDebugSkipTarget(index);
    return 0;
}

int SetHttpResponse(CLua& host, lua_State* state) {
    std::string text;
    if (!ArgText(state, 2, text)) {
        host.ReportBadArguments("setHttpResponse");
        return 0;
    }
    // The response shares the slot of the last error message, so a later failed call replaces it.
    host.SetLastError(std::move(text));
    return 0;
}

int Now(CLua& host, lua_State* state) {
    // Keeps the low 31 bits so the value is never negative as a signed 32-bit number: 0x80000005
    // gives 5.
    lua_pushnumber(state, lua_Number(host.Engine().Now() & 0x7FFFFFFFu));
    return 1;
}

int Random(CLua& host, lua_State* state) {
    lua_pushnumber(state, host.Engine().DrawRandom());
    return 1;
}

// convertEncoding({from, to, source}): the names and errors of the var
// function convert_encoding.
int ConvertEncodingMethod(CLua& host, lua_State* state) {
    if (!ArgTable(state, 2)) {
        host.ReportBadArguments("convertEncoding");
        return 0;
    }
    std::string fromName, toName, source;
    // Checks run in order: to present, source present, to known. Each failure reports its own
    // message and returns nothing.
    if (!FieldText(state, 2, "to", toName)) {
        host.ReportError(BuiltinEngineText("変換先文字コード(to)の指定がありません。"));
        return 0;
    }
    if (!FieldText(state, 2, "source", source)) {
        host.ReportError(BuiltinEngineText("変換元(source)の指定がありません。"));
        return 0;
    }
    EEncoding to = EEncoding::None;
    if (!EncodingFromName(toName, &to)) {
        host.ReportError(BuiltinEngineText("変換先文字コード(to)の指定が不正です。"));
        return 0;
    }
    EEncoding from = EEncoding::None;
    // When EncodingFromName does not accept fromName, the encoding is guessed from at most the
    // first kDetectLimit bytes of source.
    FieldText(state, 2, "from", fromName);
    if (!EncodingFromName(fromName, &from)) from = DetectEncoding(source, kDetectLimit);
    const std::string converted = ConvertEncoding(source, from, to);
    lua_pushlstring(state, converted.data(), converted.size());
    return 1;
}

int File(CLua& host, lua_State* state) {
    std::string name;
    std::string bytes;
    if (!ArgText(state, 2, name)) {
        host.ReportBadArguments("file");
        return 0;
    }
    if (!ReadGameFile(name, bytes)) {
        host.ReportError(BuiltinEngineText("指定されたファイルが見つかりません"));
        return 0;
    }
    // lua_pushlstring keeps the whole content, zero bytes included.
    lua_pushlstring(state, bytes.data(), bytes.size());
    return 1;
}

int IsFileExists(CLua& host, lua_State* state) {
    std::string name;
    if (!ArgText(state, 2, name)) {
        host.ReportBadArguments("isFileExists");
        return 0;
    }
    CKorvanePackFile file;
    // Open returns false on success, so its result is negated; the file is opened only to test for
    // it.
    lua_pushboolean(state, !file.Open(name));
    return 1;
}

// setMagicPath({name, path}) (or the keys name and path).
int SetMagicPathMethod(CLua& host, lua_State* state) {
    std::string name, path;
    bool valid = ArgTable(state, 2);
    if (valid) {
        // Both positional values are pushed first and popped together. FieldText leaves the stack
        // balanced, so -2 and -1 still name [1] and [2]. Each part may come from either form, as
        // in {"img", path="data/img"}.
        lua_rawgeti(state, 2, 1);
        lua_rawgeti(state, 2, 2);
        valid = (ArgText(state, -2, name) || FieldText(state, 2, "name", name)) &&
                (ArgText(state, -1, path) || FieldText(state, 2, "path", path));
        lua_pop(state, 2);
    }
    if (!valid) {
        host.ReportBadArguments("setMagicPath");
        return 0;
    }
    SetMagicPath(name, path);
    return 0;
}

// tag(name | table): the tag runs at once.
int Tag(CLua& host, lua_State* state) {
    CScriptBlock tag;
    if (!BuildTag(host, state, 2, tag)) {
        host.ReportBadArguments("tag");
        return 0;
    }
    host.Engine().Dispatch(std::move(tag), false);
    return 0;
}

// enqueueTag(name | table): the tag runs before the next script command.
int EnqueueTag(CLua& host, lua_State* state) {
    CScriptBlock tag;
    if (!BuildTag(host, state, 2, tag)) {
        host.ReportBadArguments("enqueueTag");
        return 0;
    }
    // The tag is appended to the caret's queue, so tags enqueued in one call sequence run in call
    // order.
    host.Engine().MutableCaret().queue.push_back(std::move(tag));
    return 0;
}

int Var(CLua& host, lua_State* state) {
    std::string expression;
    if (!ArgText(state, 2, expression)) {
        host.ReportBadArguments("var");
        return 0;
    }
    // The engine's variables evaluate the expression, and the result is always pushed as text.
    const std::string result = host.Engine().Variables().Compute(expression);
    lua_pushlstring(state, result.data(), result.size());
    return 1;
}

int SetTagFilter(CLua& host, lua_State* state) {
    // The tag filter must be a table, while the event and log filters must be functions. Replace
    // stores a registry reference to the value at index 2 in place of any earlier one.
    if (!ArgTable(state, 2)) {
        host.ReportBadArguments("setTagFilter");
        return 0;
    }
    host.SetTagFilter(2);
    return 0;
}

int SetEventFilter(CLua& host, lua_State* state) {
    if (!ArgFunction(state, 2)) {
        host.ReportBadArguments("setEventFilter");
        return 0;
    }
    host.SetEventFilter(2);
    return 0;
}

int SetLogFilter(CLua& host, lua_State* state) {
    if (!ArgFunction(state, 2)) {
        host.ReportBadArguments("setLogFilter");
        return 0;
    }
    host.SetLogFilter(2);
    return 0;
}

// Registration order; the names become the method keys of the "CLua" class.
const SLuaMethodEntry kMethods[] = {
    {"include", CallLuaMethod<Include>},
    {"debug", CallLuaMethod<Debug>},
    {"debugSkip", CallLuaMethod<DebugSkip>},
    {"setHttpResponse", CallLuaMethod<SetHttpResponse>},
    {"now", CallLuaMethod<Now>},
    {"random", CallLuaMethod<Random>},
    {"convertEncoding", CallLuaMethod<ConvertEncodingMethod>},
    {"file", CallLuaMethod<File>},
    {"isFileExists", CallLuaMethod<IsFileExists>},
    {"setMagicPath", CallLuaMethod<SetMagicPathMethod>},
    {"tag", CallLuaMethod<Tag>},
    {"enqueueTag", CallLuaMethod<EnqueueTag>},
    {"var", CallLuaMethod<Var>},
    {"setTagFilter", CallLuaMethod<SetTagFilter>},
    {"setEventFilter", CallLuaMethod<SetEventFilter>},
    {"setLogFilter", CallLuaMethod<SetLogFilter>},
};

}  // namespace

// The span views a static array, so it stays valid for the whole program.
std::span<const SLuaMethodEntry> LuaScriptMethods() { return kMethods; }

}  // namespace korvane

// The debugging routes: var, trace, memory_layer, font_cache, static files,
// posted Lua, and the live inspector's views and actions under "_inspect".
#include "net/debug_actor.h"

#include <cstdio>

namespace korvane {
namespace {

constexpr const char* kTokenHeader = "x-korvane-token";

// Always returns at least one piece: "" gives {""}, "a//b" gives {"a","","b"} and "a/" gives
// {"a",""}. The routes below index [0] relying on this.
std::vector<std::string> Split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    size_t start = 0;
    for (;;) {
        const size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) return parts;
        start = end + 1;
    }
}

// Returns the value of one hexadecimal digit, or -1 for any other character; DecodePath then keeps
// the "%" literally.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Takes the extension after the last dot and compares it with case, so "a.PNG" gets no type and
// the actor's default content type applies.
std::string ContentType(const std::string& name) {
    const size_t dot = name.rfind('.');
    const std::string extension = dot == std::string::npos ? "" : name.substr(dot + 1);
    if (extension == "css") return "text/css";
    if (extension == "jpg" || extension == "jpeg") return "image/jpeg";
    if (extension == "png") return "image/png";
    // Beyond the three the route names: the inspector's script and data.
    if (extension == "js") return "text/javascript";
    if (extension == "json") return "application/json";
    return "";
}

// The value of `key` in a query "a=1&b=2" (not decoded); empty when absent.
std::string QueryValue(const std::string& query, const std::string& key) {
    // Matches "key=" at the start of a pair, so "since" does not match "sinceX=1". For a repeated
    // key, the first pair wins.
    for (const std::string& pair : Split(query, '&')) {
        if (pair.compare(0, key.size() + 1, key + "=") == 0) return pair.substr(key.size() + 1);
    }
    return "";
}

// The JSON quoting of the "var" route: every byte below 32, quotes and
// backslashes escaped, so a value never ends its string early.
std::string VarQuoted(const std::string& text) { return JsonQuoted(text); }

}  // namespace

std::string JsonQuoted(const std::string& text) {
    std::string quoted = "\"";
    for (unsigned char c : text) {
        switch (c) {
        case '"': quoted += "\\\""; break;
        case '\\': quoted += "\\\\"; break;
        case '\n': quoted += "\\n"; break;
        case '\r': quoted += "\\r"; break;
        case '\t': quoted += "\\t"; break;
        default:
            if (c < 32) {
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", c);
                quoted += escaped;
            } else {
                quoted += char(c);
            }
        }
    }
    return quoted + "\"";
}

std::string CDebugActor::DecodePath(const std::string& path) {
    std::string decoded;
    for (size_t i = 0; i < path.size(); ++i) {
        // "+" becomes a space anywhere in the path, not only in a query.
        if (path[i] == '+') {
            decoded += ' ';
        } else if (path[i] == '%' && i + 2 < path.size() && HexDigit(path[i + 1]) >= 0 && HexDigit(path[i + 2]) >= 0) {
            decoded += char(HexDigit(path[i + 1]) * 16 + HexDigit(path[i + 2]));
            i += 2;
        } else {
            decoded += path[i];
        }
    }
    return decoded;
}

std::string CDebugActor::StaticFileName(const std::string& decodedPath) {
    std::string path = decodedPath;
    // An empty path or "/" serves the root index. A path ending in "/" names that folder's index,
    // e.g. "/docs/" gives "docs/index.html".
    if (path.empty() || path == "/") path = "/index.html";
    if (path.back() == '/') path += "index.html";
    if (path.front() != '/') return "";
    path.erase(0, 1);
    // These checks run on the decoded text, so "%5c" is refused just like a literal backslash.
    for (char c : path) {
        if (c == '\\' || c == '\0' || c == ':') return "";
    }
    // Every name between slashes must be non-empty and neither "." nor "..", so "a//b" and
    // "a/../b" are refused, as is an encoded "%2e%2e".
    for (const std::string& name : Split(path, '/')) {
        if (name.empty() || name == "." || name == "..") return "";
    }
    return path;
}

std::string CDebugActor::VarJson(const std::vector<std::string>& names) {
    std::string json = "{";
    for (size_t i = 0; i < names.size(); ++i) {
        if (i > 0) json += ",";
        // An unknown variable is reported as the string "undefined" rather than left out, so every
        // requested name appears in request order, duplicates included.
        const std::optional<std::string> value = m_target.Variable(names[i]);
        json += "\n\t" + VarQuoted(names[i]) + ": " + VarQuoted(value ? *value : "undefined");
    }
    return json + "\n}\n";
}

void CDebugActor::OnGet(const SHttpRequest& request) {
    const size_t question = request.path.find('?');
    const std::string path = request.path.substr(0, question);
    const std::string query = question == std::string::npos ? "" : request.path.substr(question + 1);
    // The path without its query is split first and each segment decoded on its own, so an encoded
    // "%2F" stays inside one route segment.
    std::vector<std::string> segments = Split(path.empty() || path.front() != '/' ? path : path.substr(1), '/');
    for (std::string& segment : segments) segment = DecodePath(segment);
    const std::string& route = segments[0];
    if (route == "var") {
        // "/var/a,b" asks for a and b, and a missing second segment gives an empty object. Commas
        // are split after decoding, so "%2C" also separates names.
        RespondStatus("200", VarJson(segments.size() > 1 ? Split(segments[1], ',') : std::vector<std::string>{}), false);
    } else if (route == "trace") {
        RespondStatus("200", m_target.Trace(), false);
    } else if (route == "memory_layer") {
        RespondStatus("200", m_target.MemoryLayer(), false);
    } else if (route == "font_cache") {
        m_target.DumpFontCache();
        RespondStatus("200", "", false);
    } else if (route == "_inspect") {
        ServeInspector(segments, query);
    } else {
        // The raw path is decoded whole here, so for static files "%2F" does act as a folder
        // separator, and StaticFileName checks the result.
        ServeStatic(DecodePath(path));
    }
}

void CDebugActor::ServeStatic(const std::string& decodedPath) {
    const std::string name = StaticFileName(decodedPath);
    std::string bytes;
    // A refused name and a missing file get the same 404.
    if (name.empty() || !m_target.ReadStaticFile(name, bytes)) {
        RespondStatus("404", "404 Not Found", false);
        return;
    }
    const std::string type = ContentType(name);
    CResponseHeaders headers;
    if (!type.empty()) headers.emplace_back("Content-Type", type);
    WriteResponse("200", bytes, false, headers);
}

void CDebugActor::ServeInspector(const std::vector<std::string>& segments, const std::string& query) {
    const std::string view = segments.size() > 1 ? segments[1] : "";
    const CResponseHeaders json = {{"Content-Type", "application/json; charset=utf-8"}};
    if (view == "vars") {
        WriteResponse("200", m_target.VariablesJson(), false, json);
    } else if (view == "layers") {
        WriteResponse("200", m_target.LayersJson(), false, json);
    } else if (view == "glyphs") {
        WriteResponse("200", m_target.GlyphsJson(), false, json);
    } else if (view == "trace") {
        WriteResponse("200", JsonQuoted(m_target.Trace()), false, json);
    } else if (view == "log") {
        const std::string since = QueryValue(query, "since");
        uint64_t from = 0;
        // Non-digits are skipped, and digits accumulate until the value passes 2^50, after which
        // further digits are ignored. "since=12a3" gives 123, and a missing key gives 0.
        for (char c : since) from = (c >= '0' && c <= '9' && from < (1ull << 50)) ? from * 10 + uint64_t(c - '0') : from;
        WriteResponse("200", m_target.LogJson(from), false, json);
    } else if (view == "layer_image" && segments.size() > 2) {
        std::string png;
        if (m_target.LayerPng(segments[2], png)) {
            WriteResponse("200", png, false, {{"Content-Type", "image/png"}});
        } else {
            RespondStatus("404", "404 Not Found", false);
        }
    } else {
        RespondStatus("404", "404 Not Found", false);
    }
}

bool CDebugActor::HasToken(const SHttpRequest& request) {
    auto found = request.headers.find(kTokenHeader);
    // An empty configured token refuses every request, so the changing routes stay closed unless a
    // token was given.
    if (m_token.empty() || found == request.headers.end() || found->second != m_token) {
        RespondStatus("403 Forbidden", "A valid X-Korvane-Token header is required.", false);
        return false;
    }
    return true;
}

void CDebugActor::OnPost(const SHttpRequest& request) {
    std::string path = request.path.substr(0, request.path.find('?'));
    // Segments the path the same way as OnGet. The query is dropped, since no POST route reads it.
    std::vector<std::string> segments = Split(path.empty() || path.front() != '/' ? path : path.substr(1), '/');
    for (std::string& segment : segments) segment = DecodePath(segment);
    if (segments[0] == "lua") {
        PostLua(request, segments);
    } else if (segments[0] == "_inspect") {
        PostInspector(request, segments);
    } else {
        RespondStatus("404", "404 Not Found", false);
    }
}

void CDebugActor::PostLua(const SHttpRequest& request, const std::vector<std::string>& segments) {
    // Posted code runs with the engine's rights: only whoever read the log.
    if (!HasToken(request)) return;
    // An empty body is answered with status 200 and a message, not with an error status.
    if (request.body.empty()) {
        RespondStatus("200", "Invalid POST body.", false);
        return;
    }
    const std::string function = segments.size() > 1 ? segments[1] : "";
    // Segments after the function name become its arguments, e.g. "/lua/f/1/x" calls f with "1"
    // and "x".
    const std::vector<std::string> arguments(segments.size() > 2 ? segments.begin() + 2 : segments.end(), segments.end());
    std::string result;
    // False means no Lua host ran the code. A Lua error still returns true, with the error text in
    // result.
    if (!m_target.RunLua(request.body, function, arguments, result)) {
        RespondStatus("503 Service Unavailable", "No Lua host is running.", false);
        return;
    }
    RespondStatus("200", result, false);
}

void CDebugActor::PostInspector(const SHttpRequest& request, const std::vector<std::string>& segments) {
    if (!HasToken(request)) return;
    const std::string action = segments.size() > 1 ? segments[1] : "";
    // Bodies are "first line LF rest": a name and a value, a file and a label.
    const size_t lineEnd = request.body.find('\n');
    const std::string first = request.body.substr(0, lineEnd);
    const std::string rest = lineEnd == std::string::npos ? "" : request.body.substr(lineEnd + 1);
    std::string message;
    bool done = false;
    if (action == "var") {
        done = m_target.SetVariable(first, rest, message);
    } else if (action == "reload") {
        // reload ignores the body.
        done = m_target.Reload(message);
    } else if (action == "jump") {
        done = m_target.JumpTo(first, rest, message);
    } else {
        RespondStatus("404", "404 Not Found", false);
        return;
    }
    // Success always answers "OK". A refusal answers 400 with the target's message.
    RespondStatus(done ? "200" : "400 Bad Request", done ? "OK" : message, false);
}

}  // namespace korvane

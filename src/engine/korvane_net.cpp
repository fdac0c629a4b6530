// CKorvaneNet: the running HTTP request, the debugging server, the
// debugger channel and the engine's answers to the server.
#include "engine/korvane_net.h"

#include <chrono>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>

#include "display/korvane_layer.h"
#include "display/stage.h"
#include "engine/expr/korvane_variables.h"
#include "engine/korvane.h"
#include "fs/charset.h"
#include "fs/encoding.h"
#include "fs/file.h"
#include "fs/file_write.h"
#include "fs/korvane_pack_file.h"
#include "fs/os_path.h"
#include "gfx/png_writer.h"
#include "gfx/surface_manager.h"
#include "net/process_communication.h"
#include "net/server_socket.h"
#include "platform/net_socket.h"
#include "text/font_renderer.h"

namespace korvane {
namespace {

// 128 random bits as hexadecimal text: the per-run token of posted Lua.
std::string MakeToken() {
    std::random_device device;
    std::string token;
    static constexpr char kHex[] = "0123456789abcdef";
    // Each draw from the device gives one hex digit through its low four bits, so 32 digits carry
    // the 128 bits of the token.
    for (int i = 0; i < 32; ++i) token += kHex[device() & 15];
    return token;
}

// Gives the script line of the command at index, or 0 when there is no script or the index is
// outside its command list; callers pass caret.index - 1 to name the command that ran last.
int32_t LineAt(const SParsedScript* script, int32_t index) {
    if (!script || index < 0 || size_t(index) >= script->commands.size()) return 0;
    return script->commands[size_t(index)].GetLine();
}

// Formats through a default ostream, so whole numbers come out without a decimal point (12 rather
// than 12.000000) and other values with the stream's default six significant digits.
std::string Number(double value) {
    std::ostringstream text;
    text << value;
    return text.str();
}

// Whether a name below `root` passes through a symbolic link (refused:
// a link could lead anywhere on the disk).
bool PassesThroughLink(const std::filesystem::path& root, const std::string& relative) {
    // Walks the relative name one '/'-separated part at a time and tests each growing prefix, so a
    // link anywhere along the path is found, not just at its end; an error from is_symlink counts
    // as no link.
    std::filesystem::path path = root;
    std::error_code error;
    std::istringstream names(relative);
    for (std::string name; std::getline(names, name, '/');) {
        path /= name;
        if (std::filesystem::is_symlink(path, error)) return true;
    }
    return false;
}

}  // namespace

// Milliseconds on the steady clock, so the value never goes backwards; it serves request polling
// and unique temporary file names, not wall-clock time.
uint64_t NetClockMs() {
    return uint64_t(std::chrono::duration_cast<std::chrono::milliseconds>(
                        std::chrono::steady_clock::now().time_since_epoch())
                        .count());
}

CKorvaneNet::CKorvaneNet(CKorvane& engine) : m_engine(engine) {}

// Destruction closes an open download without keeping it, so an unfinished transfer deletes its
// partial file.
CKorvaneNet::~CKorvaneNet() { CloseOutput(false); }

// ---- The HTTP request.

void CKorvaneNet::StartRequest(std::unique_ptr<CHttpSocket> socket, CScriptBlock command, std::FILE* output,
                               std::string outputPath) {
    // Only one request runs at a time: starting another drops the old socket and deletes the old
    // one's partial output first.
    CancelRequest();
    m_request = std::move(socket);
    m_requestCommand = std::move(command);
    // When output is non-null the body goes to that file, and this object closes the handle in
    // CloseOutput.
    m_output = output;
    m_outputPath = std::move(outputPath);
}

// keep is true only for a finished transfer; with false the file is closed and then removed by its
// path, and the path is cleared either way, so a second call does nothing.
void CKorvaneNet::CloseOutput(bool keep) {
    if (!m_output) return;
    std::fclose(m_output);
    m_output = nullptr;
    // A failed or cancelled transfer leaves no partial file behind.
    if (!keep) Delete(m_outputPath, GetEngineCharset());
    m_outputPath.clear();
}

void CKorvaneNet::CancelRequest() {
    m_request.reset();
    CloseOutput(false);
}

// Returns false while the request is still running or when there is none; once it ends, the out
// values are filled and the output file is closed, kept only when the status is Done.
bool CKorvaneNet::PollRequest(int& code, std::string& data, int& errorNumber, int& socketError) {
    if (!m_request) return false;
    const CHttpSocket::EStatus status = m_request->Poll(NetClockMs());
    if (status == CHttpSocket::EStatus::Running) return false;
    code = m_request->Code();
    errorNumber = m_request->ErrorNumber();
    socketError = m_request->SocketError();
    // The body is handed back only for a Done request that was not written to a file; a download,
    // or a request that did not finish, yields empty data.
    data = status == CHttpSocket::EStatus::Done && !m_output ? m_request->Body() : std::string();
    CloseOutput(status == CHttpSocket::EStatus::Done);
    return true;
}

bool CKorvaneNet::UseNat64() {
    // m_nat64 caches the probe: below zero means not yet checked, so the link check runs once and
    // later calls return the stored answer.
    if (m_nat64 < 0) m_nat64 = IsIpv4OnlyLinkLocal() ? 1 : 0;
    return m_nat64 == 1;
}

CHttpSocket::SLimits CKorvaneNet::RequestLimits() const { return CHttpSocket::SLimits{}; }

// ---- The debugging server and the channel.

void CKorvaneNet::StartServer(uint16_t port, const std::string& root) {
    // The token is made once per object and kept if the server is started again; the actor factory
    // receives it with a reference to this object.
    if (m_token.empty()) m_token = MakeToken();
    m_root = root;
    m_server = std::make_unique<CServerSocket>(port, std::make_unique<CDebugActorFactory>(*this, m_token));
    m_server->Poll();
    // From here every call to the engine's Log also reaches NoteLog, since Log calls the tap
    // before its debug-level check, so the inspector's log view gets lines the log itself leaves
    // out.
    m_engine.SetLogTap([this](int level, const std::string& text) { NoteLog(level, text); });
}

void CKorvaneNet::OpenChannel() {
    if (!m_channel) m_channel = std::make_unique<CProcessCommunication>();
}

void CKorvaneNet::Poll() {
    if (m_server) m_server->Poll();
    if (m_channel) {
        // The channel receives the lines gathered in the engine's log buffer since the last poll;
        // TakeLogBuffer empties the buffer, so each line is sent once.
        const std::string text = m_engine.TakeLogBuffer();
        if (!text.empty()) m_channel->SendLog(text);
        m_channel->Poll();
    }
}

void CKorvaneNet::SendExit() {
    if (m_channel) m_channel->Send("EXIT");
}

// m_logNumber counts every line ever noted while m_log holds only the last kLogLinesKept, so the
// oldest kept line's number is m_logNumber minus the deque's size; LogJson relies on this.
void CKorvaneNet::NoteLog(int level, const std::string& text) {
    m_log.push_back(std::to_string(level) + " " + ToUtf8(text));
    ++m_logNumber;
    while (m_log.size() > kLogLinesKept) m_log.pop_front();
}

// ---- The debugging server's own routes.

std::optional<std::string> CKorvaneNet::Variable(const std::string& name) {
    CVariant* value = m_engine.Variables().Find(name);
    if (!value) return std::nullopt;
    return value->GetString();
}

std::string CKorvaneNet::Trace() {
    const CScriptStore& scripts = m_engine.m_scripts;
    auto line = [&scripts](const CCaret& caret) {
        const SParsedScript* script = caret.file.empty() ? nullptr : scripts.Find(caret.file);
        return caret.file + "(" + std::to_string(LineAt(script, caret.index - 1)) + "): \n";
    };
    std::string text = line(m_engine.m_caret);
    for (auto entry = m_engine.m_callStack.rbegin(); entry != m_engine.m_callStack.rend(); ++entry) text += line(*entry);
    return text;
}

// Two lines of "name,bytes," pairs each ending in its sum, first for the bound images and then for
// the cached ones, then a line with the glyph cache's bytes; without a surface manager both lists
// hold only 0.
std::string CKorvaneNet::MemoryLayer() {
    std::string text;
    auto list = [&text](const CSurfaceManager::CSurfaceMap& map) {
        int64_t sum = 0;
        for (const auto& [name, surface] : map) {
            const int64_t size = surface ? surface->GetByteSize() : 0;
            text += name + "," + std::to_string(size) + ",";
            sum += size;
        }
        text += std::to_string(sum) + "\n";
    };
    CSurfaceManager* surfaces = m_engine.Surfaces();
    list(surfaces ? surfaces->GetBoundMap() : CSurfaceManager::CSurfaceMap{});
    list(surfaces ? surfaces->GetCacheMap() : CSurfaceManager::CSurfaceMap{});
    return text + std::to_string(CFontRenderer::GlyphMemoryBytes()) + "\n";
}

void CKorvaneNet::DumpFontCache() {
    // Into the save folder: a request never writes into the game's files.
    CFontRenderer::SaveCache(m_engine.Config().saveDataPath + "\\_font_cache");
}

bool CKorvaneNet::ReadStaticFile(const std::string& relative, std::string& bytes) {
    const ECharset charset = GetEngineCharset();
    // The glyph-cache dump lives in the save folder.
    const bool dump = relative.compare(0, 12, "_font_cache/") == 0;
    std::string rootText = dump ? m_engine.Config().saveDataPath : m_root;
    std::string name = dump ? relative : relative;
    std::optional<std::filesystem::path> root = ToOsPath(rootText, charset);
    std::filesystem::path folder = root ? *root : std::filesystem::path();
    // A debugging root that is relative, or that did not convert, is taken below the game data
    // folder; the save folder for the dump is used as it stands.
    if (!dump && (folder.empty() || folder.is_relative())) {
        std::optional<std::filesystem::path> game = ToOsPath(m_engine.Config().gameDataPath, charset);
        if (game) folder = *game / folder;
    }
    // A symbolic link anywhere along the requested name refuses the read before any file is
    // opened.
    if (PassesThroughLink(folder, name)) return false;
    std::optional<std::filesystem::path> file = ToOsPath(name, charset);
    if (!file) return false;
    std::ifstream stream(folder / *file, std::ios::binary);
    if (stream) {
        std::ostringstream content;
        content << stream.rdbuf();
        bytes = content.str();
        return true;
    }
    // Not on disk: the mounted pack archives, by the name below the root.
    CKorvanePackFile packed;
    // The pack archives are searched with the root and the name joined by a backslash; a
    // glyph-cache dump is never looked up there, and Open's result is negated, so Open reports
    // failure by true.
    const std::string packedName = m_root.empty() ? name : m_root + "\\" + name;
    return !dump && !packed.Open(packedName) && ReadWholeFile(packed, bytes);
}

bool CKorvaneNet::RunLua(const std::string& chunk, const std::string& function,
                         const std::vector<std::string>& arguments, std::string& result) {
    // False only when no chunk runner is set; otherwise the runner writes into result and the call
    // counts as made whatever the chunk did.
    const CKorvane::CLuaChunkRunner& runner = m_engine.LuaChunkRunner();
    if (!runner) return false;
    runner(chunk, function, arguments, result);
    return true;
}

// ---- The inspector's views.

std::string CKorvaneNet::VariablesJson() {
    // Sorted by name, so the page's list stays in place between refreshes.
    std::map<std::string, std::string> sorted;
    for (const auto& [name, value] : m_engine.Variables().Map()) {
        // Names starting with '\v' are internal and left out; the map orders the rest by their
        // UTF-8 form.
        if (!name.empty() && name[0] != '\v') sorted[ToUtf8(name)] = ToUtf8(value.GetString());
    }
    std::string json = "{";
    for (const auto& [name, value] : sorted) {
        // A comma goes before every pair except the first, found by the text still being just the
        // opening brace.
        if (json.size() > 1) json += ",";
        json += JsonQuoted(name) + ":" + JsonQuoted(value);
    }
    return json + "}";
}

std::string CKorvaneNet::LayersJson() {
    CStage* stage = m_engine.Stage();
    if (!stage || !stage->GetRoot()) return "[]";
    // listed counts layers across the whole recursion; once it reaches kMaxListedLayers, remaining
    // children are skipped but every open bracket still closes, so a huge tree gives bounded,
    // well-formed output.
    size_t listed = 0;
    // Declared as a std::function first so the lambda can call itself for each child.
    std::function<std::string(const std::string&, const std::string&, const ILayer&)> describe;
    describe = [&](const std::string& id, const std::string& name, const ILayer& layer) {
        ++listed;
        std::string json = "{\"id\":" + JsonQuoted(ToUtf8(id)) + ",\"name\":" + JsonQuoted(ToUtf8(name));
        json += ",\"left\":" + Number(layer.GetLeft()) + ",\"top\":" + Number(layer.GetTop());
        json += ",\"width\":" + Number(layer.GetWidth()) + ",\"height\":" + Number(layer.GetHeight());
        // Alpha is scaled by 255 and the scales by 100, so a fully opaque layer reads 255 and an
        // unscaled one 100.
        json += ",\"alpha\":" + Number(layer.GetAlpha() * 255) + ",\"rotate\":" + Number(layer.GetRotate());
        json += ",\"xscale\":" + Number(layer.GetXScale() * 100) + ",\"yscale\":" + Number(layer.GetYScale() * 100);
        json += std::string(",\"visible\":") + (layer.GetVisible() ? "true" : "false");
        json += std::string(",\"image\":") + (layer.GetImage() ? "true" : "false");
        json += ",\"children\":[";
        const auto* set = dynamic_cast<const CLayerSet*>(&layer);
        bool first = true;
        if (set) {
            for (const auto& [childName, child] : set->GetForeChildren()) {
                if (!child || listed >= kMaxListedLayers) continue;
                if (!first) json += ",";
                first = false;
                // A child's id is the dot-joined path of names below the root, whose own id is
                // empty: a root child "base" gets "base", and its child "text" gets "base.text".
                json += describe(id.empty() ? childName : id + "." + childName, childName, *child);
            }
        }
        return json + "]}";
    };
    return "[" + describe("", "!", *stage->GetRoot()) + "]";
}

std::string CKorvaneNet::GlyphsJson() {
    const CFontRenderer::CGlyphCache& cache = CFontRenderer::GlyphCache();
    std::string json = "{\"memoryBytes\":" + std::to_string(CFontRenderer::GlyphMemoryBytes()) +
                       ",\"count\":" + std::to_string(cache.size()) + ",\"glyphs\":[";
    size_t listed = 0;
    for (const auto& [key, cell] : cache) {
        if (listed == 1000) break;  // enough for a page; the count says the rest
        if (listed++) json += ",";
        char colour[16];
        std::snprintf(colour, sizeof colour, "%08x", key.color);
        // sizeCode packs the size above bit 16 and the character code in the low 16 bits: a
        // sizeCode of 0x180041 reads as size 24, code 65.
        json += "{\"face\":" + JsonQuoted(ToUtf8(key.face)) + ",\"size\":" + std::to_string(key.sizeCode >> 16) +
                ",\"code\":" + std::to_string(key.sizeCode & 0xFFFF) + ",\"color\":\"" + colour +
                "\",\"flags\":" + std::to_string(key.flags) + "}";
    }
    return json + "]}";
}

std::string CKorvaneNet::LogJson(uint64_t since) {
    // Lines below first were dropped; starting at the larger of since and first skips them. With
    // 250 noted and 200 kept, first is 50, so since 30 starts at 50, which is index 0; a since at
    // or past "next" gives no lines.
    const uint64_t first = m_logNumber - m_log.size();
    std::string json = "{\"next\":" + std::to_string(m_logNumber) + ",\"lines\":[";
    bool any = false;
    for (uint64_t number = std::max(since, first); number < m_logNumber; ++number) {
        if (any) json += ",";
        any = true;
        json += JsonQuoted(m_log[size_t(number - first)]);
    }
    return json + "]}";
}

bool CKorvaneNet::LayerPng(const std::string& id, std::string& png) {
    std::shared_ptr<CKorvaneLayer> layer = m_engine.FindTagLayer(FromUtf8(id), true);
    std::shared_ptr<ISurface> image = layer ? layer->GetImage() : nullptr;
    if (!image) return false;
    // The name holds the token and the millisecond clock, so different runs and successive
    // requests use different temporary files.
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("korvane_layer_" + m_token + "_" + std::to_string(NetClockMs()) + ".png");
    // WritePng reports failure by true; the file is read back whole, then removed, and an error
    // from the removal is ignored.
    if (WritePng(file.string(), *image)) return false;
    std::ifstream stream(file, std::ios::binary);
    std::ostringstream content;
    content << stream.rdbuf();
    png = content.str();
    std::error_code error;
    std::filesystem::remove(file, error);
    return !png.empty();
}

// ---- The inspector's actions.

bool CKorvaneNet::SetVariable(const std::string& name, const std::string& value, std::string& message) {
    if (name.empty()) {
        message = "A variable name is required.";
        return false;
    }
    // A std::exception from the store becomes the message shown to the inspector; other exceptions
    // pass on.
    try {
        m_engine.Variables().SetString(FromUtf8(name), FromUtf8(value));
    } catch (const std::exception&) {
        message = "The value is too long.";
        return false;
    }
    return true;
}

bool CKorvaneNet::Reload(std::string&) {
    // Always reports success.
    m_engine.ReloadAll();
    return true;
}

bool CKorvaneNet::JumpTo(const std::string& file, const std::string& label, std::string& message) {
    // An empty file name keeps the file the caret is in.
    const std::string target = file.empty() ? m_engine.m_caret.file : FromUtf8(file);
    // Jump reports failure by true; the message quotes the file and label as they arrived.
    if (m_engine.Jump(target, FromUtf8(label))) {
        message = "No such place: " + file + " " + label;
        return false;
    }
    // A waiting script runs on from the label.
    if (m_engine.GetState() != EState::Running && m_engine.GetState() != EState::Exit) m_engine.SetState(EState::Running);
    return true;
}

}  // namespace korvane

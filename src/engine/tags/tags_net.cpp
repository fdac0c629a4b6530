// Network tags: httpget, httppost (both wait in state 8), unison (runs in
// place); the debug tag's server and channel; the wait check of state 8.
#include <chrono>
#include <filesystem>
#include <thread>

#include "engine/expr/korvane_variables.h"
#include "engine/korvane.h"
#include "engine/korvane_net.h"
#include "engine/message_catalogue.h"
#include "engine/tags/tag_attributes.h"
#include "fs/confined_path.h"
#include "fs/file.h"
#include "fs/file_name.h"
#include "fs/file_write.h"
#include "fs/korvane_pack_file.h"
#include "fs/os_path.h"
#include "net/data_exchange.h"
#include "net/server_socket.h"
#include "platform/replace_file.h"

namespace korvane {

namespace {

std::string BadAddress() { return BuiltinEngineText("ドメインが見つからないか、不正なURLです"); }
std::string SendFailed() { return BuiltinEngineText("サーバとの通信に失敗しました"); }
std::string ReceiveFailed() { return BuiltinEngineText("サーバからの受信に失敗しました"); }
std::string HttpsUnsupported() {
    return BuiltinEngineText("https:// のアドレスには対応していません。暗号化せずに送ることはしません。");
}
std::string OutputOutsideSaveFolder() { return BuiltinEngineText("指定されたパスはセーブフォルダの外を指しています。"); }

// Fills the %s of a catalogue message, in order, with engine texts.
std::string Filled(const char* utf8Format, std::initializer_list<std::string> parts) {
    std::string text = BuiltinEngineText(utf8Format);
    size_t from = 0;
    for (const std::string& part : parts) {
        const size_t at = text.find("%s", from);
        if (at == std::string::npos) break;
        text.replace(at, 2, part);
        from = at + part.size();
    }
    return text;
}

std::string PostFileMissing(const std::string& attribute) {
    return Filled("%sパラメータで指定されたファイルが見つかりません。", {attribute});
}
std::string PostPairIncomplete(const std::string& key, const std::string& value, const std::string& file) {
    return Filled("%sパラメータに対応する %sパラメータまたは %sパラメータがありません。", {key, value, file});
}

std::string ExchangeFailureText(const SExchangeResult& result) {
    switch (result.failure) {
    case EExchangeFailure::None: return "";
    case EExchangeFailure::ServerRefused: return result.serverMessage;
    case EExchangeFailure::BadInfoReply: return BuiltinEngineText("情報取得中にサーバが不正な応答を返しました");
    case EExchangeFailure::CannotOpen: return BuiltinEngineText("指定されたファイルが開けません");
    case EExchangeFailure::BadUploadReply: return BuiltinEngineText("アップロード中にサーバが不正な応答を返しました");
    case EExchangeFailure::ConnectFailed: return BuiltinEngineText("サーバへの接続に失敗しました");
    case EExchangeFailure::TransferFailed: return BuiltinEngineText("サーバとの通信中に問題が発生しました");
    }
    return "";
}

// The name after the last folder separator ("\\" or "/"; a Shift_JIS
// trail byte is no separator).
std::string NameWithoutFolders(std::string path) {
    for (char& c : path) {
        if (c == '/') c = '\\';
    }
    const CFileName name(path);
    return path.substr(name.GetDirectoryWithSeparator().size());
}

std::string CodeMessage(int code) {
    if (code == CHttpSocket::kCodeBadAddress) return BadAddress();
    if (code == CHttpSocket::kCodeSendFailed) return SendFailed();
    return ReceiveFailed();
}

// The save file "unison" exchanges, resolved inside the save folder.
class CSaveFolderFile final : public IExchangedFile {
public:
    explicit CSaveFolderFile(std::string path) : m_path(std::move(path)) {}
    int64_t ModifiedTime() override { return GetModifiedTime(m_path, GetEngineCharset()); }
    bool Read(std::string& bytes) override {
        CFile file;
        return !file.Open(m_path) && ReadWholeFile(file, bytes);
    }
    bool Replace(const std::string& bytes) override {
        std::optional<std::filesystem::path> path = ToOsPath(m_path, GetEngineCharset());
        if (!path) return false;
        std::string ignored;
        const auto* data = reinterpret_cast<const uint8_t*>(bytes.data());
        return !ReplaceFileContents(*path, std::span<const uint8_t>(data, bytes.size()), ignored);
    }

private:
    std::string m_path;
};

}  // namespace

CKorvaneNet& CKorvane::Net() {
    if (!m_net) m_net = std::make_unique<CKorvaneNet>(*this);
    return *m_net;
}

void CKorvane::PollDebugger() {
    // Debug mode 2 from start-up opens the channel as the tag does.
    if (m_debugMode == 2) Net().OpenChannel();
    if (m_net) m_net->Poll();
}

// httpget: fetches "url" into "varname_data" (or the file "filename");
// waits in state 8 until it completes or "s.http.cancel" is set.
void CKorvane::TagHttpGet(CScriptBlock& command, bool) {
    if (!FastForwarding()) StartHttpRequest(command, false);
}

// httppost: posts "key"/"value" pairs and "file" parts; waits like httpget.
void CKorvane::TagHttpPost(CScriptBlock& command, bool) {
    if (!FastForwarding()) StartHttpRequest(command, true);
}

void CKorvane::StartHttpRequest(const CScriptBlock& command, bool post) {
    SetState(EState::Http);
    m_variables->SetInt("s.http.cancel", 0);
    CHttpHeaders headers;
    for (int n = 0;; ++n) {
        const std::string number = std::to_string(n);
        if (!HasAttr(command, "header_key" + number) || !HasAttr(command, "header_value" + number)) break;
        headers[AttrText(command, "header_key" + number)] = AttrText(command, "header_value" + number);
    }
    std::string body;
    if (post) {
        std::string form;
        std::vector<CMimeMultiPart> parts;
        bool anyFile = false;
        for (int n = 0;; ++n) {
            const std::string key = "key" + std::to_string(n), value = "value" + std::to_string(n),
                              file = "file" + std::to_string(n);
            if (!HasAttr(command, key)) break;
            const std::string disposition = "Content-Disposition: form-data; name=\"" + AttrText(command, key) + "\"";
            if (HasAttr(command, value)) {
                if (!form.empty()) form += "&";
                form += AttrText(command, key) + "=" + AttrText(command, value);
                parts.push_back({disposition, AttrText(command, value)});
            } else if (HasAttr(command, file)) {
                CKorvanePackFile source;
                std::string bytes;
                if (source.Open(AttrText(command, file)) || !ReadWholeFile(source, bytes)) {
                    ReportError(kLevelError, command, PostFileMissing(file));
                    continue;
                }
                const std::string name = NameWithoutFolders(AttrText(command, file));
                parts.push_back({disposition + "; filename=\"" + name + "\"", std::move(bytes)});
                anyFile = true;
            } else {
                ReportError(kLevelError, command, PostPairIncomplete(key, value, file));
            }
        }
        if (anyFile) {
            const std::string boundary = ChooseBoundary(parts, static_cast<long long>(std::time(nullptr)));
            headers["Content-Type"] = "multipart/form-data; boundary=" + boundary;
            body = BuildMultipartBody(parts, boundary);
        } else {
            headers["Content-Type"] = "application/x-www-form-urlencoded";
            body = std::move(form);
        }
    }
    const std::string& url = AttrText(command, "url");
    CUrl parsed;
    if (parsed.Parse(url) && parsed.IsHttps()) ReportError(kLevelError, command, HttpsUnsupported());
    // The body goes to a file only inside the save folder.
    std::FILE* output = nullptr;
    std::string outputPath;
    if (HasAttr(command, "filename")) {
        if (ResolveWritePath(AttrText(command, "filename"), m_config.saveDataPath, GetEngineCharset(), &outputPath) !=
            EPathRefusal::None) {
            ReportError(kLevelError, command, OutputOutsideSaveFolder());
            outputPath.clear();
        } else {
            CFileHandle handle;
            if (!CreateForWrite(outputPath, GetEngineCharset(), &handle)) output = handle.release();
        }
        if (!output) {
            // Nothing can be written: the request fails before it is sent.
            m_variables->SetInt(AttrText(command, "varname_code"), CHttpSocket::kCodeReceiveFailed);
            m_variables->SetString(AttrText(command, "varname_data"), ReceiveFailed() + " (0,0)");
            PopState();
            return;
        }
    }
    CHttpResponseParser::CBodySink sink;
    if (output) {
        sink = [output](const char* data, size_t size) { return std::fwrite(data, 1, size, output) == size; };
    }
    auto socket = std::make_unique<CHttpSocket>(url, post, std::move(headers), std::move(body),
                                                Net().RequestLimits(), std::move(sink));
    socket->SetNat64(Net().UseNat64());
    Net().StartRequest(std::move(socket), command, output, outputPath);
    CheckHttpWait();  // an invalid address completes at once
}

void CKorvane::CheckHttpWait() {
    if (!m_net || !m_net->HasRequest()) {
        PopState();
        return;
    }
    const CVariant* cancel = m_variables->Find("s.http.cancel");
    if (cancel && FlagValue(cancel->GetString())) {
        m_net->CancelRequest();
        PopState();
        return;
    }
    int code = 0, errorNumber = 0, socketError = 0;
    std::string data;
    if (!m_net->PollRequest(code, data, errorNumber, socketError)) return;
    const CScriptBlock command = m_net->RequestCommand();
    m_net->CancelRequest();
    const std::string& codeName = AttrText(command, "varname_code");
    const std::string& dataName = AttrText(command, "varname_data");
    if (code < 0) {
        // "message (internal error, socket error)".
        data = CodeMessage(code) + " (" + std::to_string(errorNumber) + "," + std::to_string(socketError) + ")";
    }
    if (!codeName.empty()) m_variables->SetInt(codeName, code);
    if (!dataName.empty()) m_variables->SetString(dataName, data);
    PopState();
}

// unison: exchanges the save file "file" with the data server "server";
// a failure is reported and stored in "s.result". Runs in place.
void CKorvane::TagUnison(CScriptBlock& command, bool) {
    std::string path;
    const ECharset charset = GetEngineCharset();
    SExchangeResult result;
    if (ResolveWritePath(AttrText(command, "file"), m_config.saveDataPath, charset, &path) != EPathRefusal::None) {
        result.failure = EExchangeFailure::CannotOpen;
    } else {
        SDataExchangeRequest request{AttrText(command, "server"), AttrText(command, "appname"),
                                     AttrText(command, "id"), AttrText(command, "pass"),
                                     NameWithoutFolders(path)};
        CSaveFolderFile file(path);
        CHttpSocket::SLimits limits = Net().RequestLimits();
        limits.timeOutMs = 10000;  // the frame loop stands still meanwhile
        result = RunDataExchange(request, file, limits, NetClockMs,
                                 [] { std::this_thread::sleep_for(std::chrono::milliseconds(1)); });
    }
    const std::string failure = ExchangeFailureText(result);
    m_variables->SetString("s.result", failure);
    if (!failure.empty()) ReportError(kLevelError, command, failure);
}

// The "server" and "server_root" attributes of the debug tag, and debug
// mode 2's channel.
void CKorvane::StartDebugNetwork(const CScriptBlock& command) {
    if (m_debugMode == 2) Net().OpenChannel();
    if (!HasAttr(command, "server")) return;
    const int32_t port = AttrInt(command, "server");
    if (port < 1024 || port > 49151) {
        // Ports below 1024 need privileges and those above 49151 are the
        // system's ephemeral range: nothing starts, but the author is told.
        ReportError(kLevelWarning, command,
                    "debug: server port " + std::to_string(port) + " is outside 1024-49151; no server started");
        return;
    }
    Net().StartServer(uint16_t(port), AttrText(command, "server_root"));
    // Posted Lua and the inspector's edits need this token; only who reads
    // the log has it.
    Log(0, "debug server: http://127.0.0.1:" + std::to_string(port) + "/#token=" + Net().Token());
}

}  // namespace korvane

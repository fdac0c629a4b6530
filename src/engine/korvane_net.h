// CKorvaneNet: the engine's network side. Holds the request of a running
// "httpget"/"httppost", the debugging server with its per-run token and
// the debugger channel, and answers the server's questions about the
// engine (variables, trace, layers, glyphs, log) for the live inspector.
#pragma once

#include <cstdint>
#include <cstdio>
#include <deque>
#include <memory>
#include <string>

#include "net/debug_target.h"
#include "net/http_socket.h"
#include "script/script_block.h"

namespace korvane {

class CKorvane;
class CServerSocket;
class CProcessCommunication;

class CKorvaneNet final : public IDebugTarget {
public:
    // Log lines the inspector can read back.
    static constexpr size_t kLogLinesKept = 500;
    // Layers listed in the inspector's tree at most (deep or huge trees).
    static constexpr size_t kMaxListedLayers = 2000;

    explicit CKorvaneNet(CKorvane& engine);
    ~CKorvaneNet() override;
    CKorvaneNet(const CKorvaneNet&) = delete;
    CKorvaneNet& operator=(const CKorvaneNet&) = delete;

    // ---- The running HTTP request (state 8).
    // `output` is the open file the body goes to (null: memory) and
    // `outputPath` its engine path, deleted when the request fails.
    void StartRequest(std::unique_ptr<CHttpSocket> socket, CScriptBlock command, std::FILE* output,
                      std::string outputPath);
    bool HasRequest() const { return m_request != nullptr; }
    // Drops the request (and a partial output file).
    void CancelRequest();
    // Polls the request; true once it ended, with the code, the body
    // (empty for a file or a failure) and the failure's error numbers.
    bool PollRequest(int& code, std::string& data, int& errorNumber, int& socketError);
    const CScriptBlock& RequestCommand() const { return m_requestCommand; }
    // Whether IPv4 literals go through NAT64 (probed once).
    bool UseNat64();
    // Limits of every request (the time-out from start-up).
    CHttpSocket::SLimits RequestLimits() const;

    // ---- The debugging server and the debugger channel.
    // Starts (or replaces) the server on 127.0.0.1 `port` with the static
    // root `root` (an engine path; relative to the game folder).
    void StartServer(uint16_t port, const std::string& root);
    CServerSocket* Server() { return m_server.get(); }
    const std::string& Token() const { return m_token; }
    void OpenChannel();
    CProcessCommunication* Channel() { return m_channel.get(); }
    // Once per frame: the server, then the log gathered for the channel.
    void Poll();
    // At shutdown: "EXIT" to the debugger.
    void SendExit();
    // The log tap: keeps the last lines for the inspector.
    void NoteLog(int level, const std::string& text);

    // ---- IDebugTarget.
    std::optional<std::string> Variable(const std::string& name) override;
    std::string Trace() override;
    std::string MemoryLayer() override;
    void DumpFontCache() override;
    bool ReadStaticFile(const std::string& relative, std::string& bytes) override;
    bool RunLua(const std::string& chunk, const std::string& function, const std::vector<std::string>& arguments,
                std::string& result) override;
    std::string VariablesJson() override;
    std::string LayersJson() override;
    std::string GlyphsJson() override;
    std::string LogJson(uint64_t since) override;
    bool LayerPng(const std::string& id, std::string& png) override;
    bool SetVariable(const std::string& name, const std::string& value, std::string& message) override;
    bool Reload(std::string& message) override;
    bool JumpTo(const std::string& file, const std::string& label, std::string& message) override;

private:
    void CloseOutput(bool keep);

    CKorvane& m_engine;
    std::unique_ptr<CHttpSocket> m_request;
    CScriptBlock m_requestCommand;
    std::FILE* m_output = nullptr;
    std::string m_outputPath;
    int m_nat64 = -1;  // -1 not probed yet
    std::unique_ptr<CServerSocket> m_server;
    std::string m_root;
    std::string m_token;
    std::unique_ptr<CProcessCommunication> m_channel;
    std::deque<std::string> m_log;  // UTF-8 lines
    uint64_t m_logNumber = 0;       // number of the line after the last kept
};

// A steady clock in milliseconds for network time-outs (real time, also
// in headless runs: servers answer in real time).
uint64_t NetClockMs();

}  // namespace korvane

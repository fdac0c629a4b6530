// CDebugActor: the debugging server's routes on one connection, and the
// factory that makes one per accepted connection.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "net/debug_target.h"
#include "net/http_actor.h"

namespace korvane {

class CActorFactory {
public:
    virtual ~CActorFactory() = default;
    virtual std::unique_ptr<CActor> MakeActor() = 0;
};

class CDebugActor final : public CHttpActor {
public:
    // Requests that change the engine (posted Lua, variable edits, reload,
    // jump) must carry `token` in the header "X-Korvane-Token".
    CDebugActor(IDebugTarget& target, std::string token) : m_target(target), m_token(std::move(token)) {}

    // "+" becomes a space, "%" with two hexadecimal digits that byte.
    static std::string DecodePath(const std::string& path);
    // The file a static request names below the root ("index.html" for an
    // empty path or one ending in "/"); empty when the path is refused
    // (".." or "." names, empty names, backslashes, NUL or ":").
    static std::string StaticFileName(const std::string& decodedPath);
    // The "var" route's body for the given names (in that order).
    std::string VarJson(const std::vector<std::string>& names);

protected:
    void OnGet(const SHttpRequest& request) override;
    void OnPost(const SHttpRequest& request) override;

private:
    void ServeStatic(const std::string& decodedPath);
    void ServeInspector(const std::vector<std::string>& segments, const std::string& query);
    bool HasToken(const SHttpRequest& request);
    void PostLua(const SHttpRequest& request, const std::vector<std::string>& segments);
    void PostInspector(const SHttpRequest& request, const std::vector<std::string>& segments);

    IDebugTarget& m_target;
    std::string m_token;
};

class CDebugActorFactory final : public CActorFactory {
public:
    CDebugActorFactory(IDebugTarget& target, std::string token) : m_target(target), m_token(std::move(token)) {}
    std::unique_ptr<CActor> MakeActor() override { return std::make_unique<CDebugActor>(m_target, m_token); }

private:
    IDebugTarget& m_target;
    std::string m_token;
};

}  // namespace korvane

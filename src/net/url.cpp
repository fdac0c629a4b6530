// Splitting addresses into their parts.
#include "net/url.h"

#include <algorithm>
#include <cctype>

namespace korvane {
namespace {

// Reads a port: empty or "0" is 80; false for anything but 1..65535.
bool ReadPort(std::string_view text, uint16_t& port) {
    // Splits an address into scheme, host, port, path, query and fragment, then rebuilds the
    // request target and Host header from those parts. Parse resets every field first, then fills
    // them in order, so a false return can leave the host already set. ReadPort maps an empty or
    // zero port to 80.
    if (text.empty()) {
        port = 80;
        return true;
    }
    // Six or more characters are rejected before the loop, so at most five digits (99999)
    // accumulate and uint32_t cannot overflow.
    if (text.size() > 5) return false;
    uint32_t value = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        value = value * 10 + uint32_t(c - '0');
    }
    if (value > 65535) return false;
    port = value == 0 ? 80 : uint16_t(value);
    return true;
}

}  // namespace

bool CUrl::Parse(std::string_view text) {
    *this = CUrl();
    const size_t schemeEnd = text.find("://");
    size_t pos = 0;
    if (schemeEnd != std::string_view::npos) {
        m_scheme = std::string(text.substr(0, schemeEnd + 3));
        pos = schemeEnd + 3;
    }
    const size_t slash = text.find('/', pos);
    // A query or fragment may follow the host without a path between.
    const size_t hostEnd = std::min({slash, text.find('?', pos), text.find('#', pos)});
    std::string_view authority = text.substr(pos, hostEnd == std::string_view::npos ? text.npos : hostEnd - pos);
    std::string_view portText;
    if (!authority.empty() && authority.front() == '[') {
        const size_t close = authority.find(']');
        if (close == std::string_view::npos) return false;
        // For "[::1]:8080", the host is "::1" and portText is "8080".
        m_host = std::string(authority.substr(1, close - 1));
        m_ipv6 = true;
        std::string_view after = authority.substr(close + 1);
        if (!after.empty()) {
            if (after.front() != ':') return false;
            portText = after.substr(1);
        }
    } else {
        // Only the first colon splits: "h:1:2" gives portText "1:2", which ReadPort rejects.
        const size_t colon = authority.find(':');
        m_host = std::string(authority.substr(0, colon));
        if (colon != std::string_view::npos) portText = authority.substr(colon + 1);
    }
    if (m_host.empty() || !ReadPort(portText, m_port)) return false;
    // With no path, m_path stays empty and RequestTarget later supplies "/".
    if (hostEnd == std::string_view::npos) return true;
    std::string_view rest = text.substr(hostEnd);
    // The fragment is cut off first, so a "?" after "#" stays in it: "/p#a?b" gives path "/p" and
    // fragment "#a?b".
    const size_t hash = rest.find('#');
    if (hash != std::string_view::npos) {
        m_fragment = std::string(rest.substr(hash));
        rest = rest.substr(0, hash);
    }
    const size_t question = rest.find('?');
    m_path = std::string(rest.substr(0, question));
    if (question != std::string_view::npos) m_query = std::string(rest.substr(question));
    return true;
}

bool CUrl::IsHttps() const {
    std::string lower = m_scheme;
    std::transform(lower.begin(), lower.end(), lower.begin(), [](unsigned char c) { return char(std::tolower(c)); });
    return lower == "https://";
}

std::string CUrl::RequestTarget() const {
    std::string target = m_path;
    // "?x" as the rest gives an empty path, so the target becomes "/?x".
    if (target.empty() || target.front() != '/') target.insert(target.begin(), '/');
    return target + m_query;
}

std::string CUrl::HostHeader() const {
    std::string host = m_ipv6 ? "[" + m_host + "]" : m_host;
    // Only port 80 is left out, whatever the scheme.
    if (m_port != 80) host += ":" + std::to_string(m_port);
    return host;
}

}  // namespace korvane

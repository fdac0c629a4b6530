// CUrl: an address as scripts write it, split into scheme, host, port,
// path, query and fragment.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

class CUrl {
public:
    // Splits `text`: the scheme is everything up to and including "://"
    // (not checked); the host runs to the next "/"; a host in square
    // brackets is an IPv6 literal with an optional ":port" after "]";
    // otherwise the first ":" starts the port. The path starts at that "/",
    // the query at the first "?" after it, the fragment at the first "#".
    // A missing or zero port is 80. False when the host is empty or the
    // port is not a number in 1..65535.
    bool Parse(std::string_view text);

    const std::string& Scheme() const { return m_scheme; }
    const std::string& Host() const { return m_host; }  // without brackets
    uint16_t Port() const { return m_port; }
    const std::string& Path() const { return m_path; }
    const std::string& Query() const { return m_query; }  // with its "?", or empty
    const std::string& Fragment() const { return m_fragment; }
    bool IsHttps() const;

    // What the request line names: the path (with a leading "/") and the
    // query. The fragment never leaves the client.
    std::string RequestTarget() const;
    // The "Host" header: the host (IPv6 in brackets), with ":port" unless 80.
    std::string HostHeader() const;

private:
    std::string m_scheme;
    std::string m_host;
    uint16_t m_port = 80;
    std::string m_path;
    std::string m_query;
    std::string m_fragment;
    bool m_ipv6 = false;
};

}  // namespace korvane

// Addresses "opened" in headless runs: recorded and told on stderr.
#include "platform/headless/headless_address_opener.h"

#include <cstdio>

namespace korvane {

bool CHeadlessAddressOpener::Open(const std::string& address) {
    m_opened.push_back(address);
    std::fprintf(stderr, "korvane: would open %s\n", address.c_str());
    return false;
}

}  // namespace korvane

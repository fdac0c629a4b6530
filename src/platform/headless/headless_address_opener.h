// Addresses "opened" in headless runs.
//
// Supports: recording every address asked for and telling the run on
// stderr ("korvane: would open ADDRESS"); nothing is started.
#pragma once

#include <vector>

#include "platform/address_opener.h"

namespace korvane {

class CHeadlessAddressOpener final : public IAddressOpener {
public:
    bool Open(const std::string& address) override;
    const std::vector<std::string>& Opened() const { return m_opened; }

private:
    std::vector<std::string> m_opened;
};

}  // namespace korvane

// Addresses opened through "xdg-open".
//
// Supports: starting "xdg-open ADDRESS" from the search path with
// posix_spawnp and an argument vector (no shell ever reads the address),
// reaping finished handlers without blocking. Does not wait for the
// handler or report what it did.
#pragma once

#include <sys/types.h>

#include <vector>

#include "platform/address_opener.h"

namespace korvane {

class CPosixAddressOpener final : public IAddressOpener {
public:
    ~CPosixAddressOpener() override;
    bool Open(const std::string& address) override;

private:
    // Collects handlers that have ended, so none stays a zombie.
    void Reap();

    std::vector<pid_t> m_children;
};

}  // namespace korvane

// Handing an address (a web page, a mail recipient) to the desktop.
#pragma once

#include <string>
#include <vector>

namespace korvane {

class IAddressOpener {
public:
    virtual ~IAddressOpener() = default;
    // Starts the desktop's default handler for the UTF-8 `address`, which
    // the caller has checked; returns at once without waiting for it. The
    // address is one argument of the handler, never shell text. True when
    // the handler could not be started (the reason is on stderr).
    virtual bool Open(const std::string& address) = 0;
};

}  // namespace korvane

// The copyright text scripts read as s.copyright: the engine's line and the notices of the libraries it links.
#pragma once

#include <span>
#include <string>
#include <string_view>

namespace korvane {

struct SCopyrightNotice {
    std::string_view component;
    std::string_view notice;
};

// The engine first, then every library linked into the program.
std::span<const SCopyrightNotice> CopyrightNotices();

// One line per notice, "component: notice", joined by line feeds. ASCII
// only, so the same bytes in every engine character set.
std::string CopyrightText();

}  // namespace korvane

// The copyright text: one table, grown whenever a library is linked.
#include "engine/copyright_notices.h"

namespace korvane {

namespace {

constexpr SCopyrightNotice kNotices[] = {
    {"Korvane", "Copyright (C) The Korvane developers."},
    {"SDL2", "Copyright (C) 1997-2022 Sam Lantinga. Used under the zlib License."},
    {"Boost", "Distributed under the Boost Software License, Version 1.0."},
    {"zlib", "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler. Used under the zlib License."},
};

}  // namespace

std::span<const SCopyrightNotice> CopyrightNotices() { return kNotices; }

std::string CopyrightText() {
    std::string text;
    for (const SCopyrightNotice& notice : kNotices) {
        if (!text.empty()) text += '\n';
        text += notice.component;
        text += ": ";
        text += notice.notice;
    }
    return text;
}

}  // namespace korvane

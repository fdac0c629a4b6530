// The copyright text: one table, grown whenever a library is linked.
#include "engine/copyright_notices.h"

namespace korvane {

namespace {

constexpr SCopyrightNotice kNotices[] = {
    {"Korvane", "Copyright (C) The Korvane developers."},
    {"SDL2", "Copyright (C) 1997-2022 Sam Lantinga. Used under the zlib License."},
    {"Boost", "Distributed under the Boost Software License, Version 1.0."},
    {"zlib", "Copyright (C) 1995-2022 Jean-loup Gailly and Mark Adler. Used under the zlib License."},
    {"libpng", "Copyright (C) 1995-2022 The PNG Reference Library Authors. Used under the PNG Reference Library "
               "License version 2."},
    {"libjpeg", "This software is based in part on the work of the Independent JPEG Group. libjpeg-turbo: "
                "Copyright (C) 2009-2022 D. R. Commander, used under the IJG License and the Modified BSD License."},
    {"FreeType", "Portions of this software are copyright (C) 1996-2022 The FreeType Project (www.freetype.org). "
                 "All rights reserved. Used under the FreeType License."},
    {"fontconfig", "Copyright (C) 2000-2022 Keith Packard and others. Used under the fontconfig (MIT) License."},
    {"OpenSSL", "Copyright (C) 1998-2023 The OpenSSL Project Authors. Used under the Apache License 2.0."},
    {"libogg", "Copyright (C) 2002-2020 Xiph.Org Foundation. Used under the BSD-style License."},
    {"libvorbis", "Copyright (C) 2002-2020 Xiph.Org Foundation. Used under the BSD-style License."},
    {"libtheora", "Copyright (C) 2002-2009 Xiph.Org Foundation. Used under the BSD-style License."},
    {"FFmpeg", "libavformat, libavcodec, libavutil, libswscale and libswresample: Copyright (C) 2000-2023 the "
               "FFmpeg developers. Used under the GNU Lesser General Public License, version 2.1 or later."},
    {"libepoxy", "Copyright (C) 2013-2014 Intel Corporation. Used under the MIT License."},
#ifdef KORVANE_LUAJIT
    {"LuaJIT", "Copyright (C) 2005-2023 Mike Pall. Used under the MIT License."},
#else
    {"Lua", "Copyright (C) 1994-2012 Lua.org, PUC-Rio. Used under the MIT License."},
#endif
    {"LuaSocket", "Copyright (C) 2004-2013 Diego Nehab. Used under the MIT License."},
};

}  // namespace

// The array converts to a span covering every row, including whichever Lua row was compiled in.
std::span<const SCopyrightNotice> CopyrightNotices() { return kNotices; }

// Joins the rows in table order with a line feed between them and none at the end: rows A/x and
// B/y give "A: x\nB: y".
std::string CopyrightText() {
    std::string text;
    for (const SCopyrightNotice& notice : kNotices) {
        // text is empty only before the first row, because every row appends at least ": ", so the
        // separator is skipped exactly once.
        if (!text.empty()) text += '\n';
        text += notice.component;
        text += ": ";
        text += notice.notice;
    }
    return text;
}

}  // namespace korvane

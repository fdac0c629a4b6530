// The glyph-cache dump: atlas pages as numbered PNG files plus an "index.dat" of cache entries.
#pragma once

#include <cstdint>
#include <string>

#include "gfx/graphics_renderer.h"
#include "text/font_renderer.h"

namespace korvane {

// Pages are numbered 0, 1, 2, … in the order the cache first refers to them
// and written as folder\N.png. "index.dat" is a serialization payload in the
// save-file layout without field numbers: the entry count, then per entry
// the face name, text, shadow and outline colours, size × 65536 + code, the
// page number and the cell rectangle (four 32-bit floats, inclusive edges);
// its table section holds one empty table. Blank cells have no page and
// are not written. `folder` is an engine path. True on failure.
bool SaveFontCache(const std::string& folder, const CFontRenderer::CGlyphCache& cache);

// Reads pages 0, 1, 2, … until one is missing or unreadable, then the
// index; entries on a loaded page whose rectangle lies inside it replace
// the cache entries of the same key, others are skipped. Pages are made by
// `renderer` (CPU surfaces when null); `memoryBytes` grows by their size.
// True when the index is missing or malformed, in which case the cache is
// left unchanged.
bool LoadFontCache(const std::string& folder, IGraphicsRenderer* renderer, CFontRenderer::CGlyphCache* cache,
                   int64_t* memoryBytes);

}  // namespace korvane

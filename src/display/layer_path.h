// Dotted layer paths: splitting and the moves the layer tags make.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class CLayerSet;

// "a.b.c" → name "a", rest "b.c". A path without "." has no rest.
struct SLayerPathStep {
    std::string_view name;
    std::string_view rest;
    bool hasRest = false;
};

SLayerPathStep SplitLayerPath(std::string_view path);

// Moves the layer at `from` to `to` under `root`; a layer already at `to`
// is replaced (with its subtree). Returns true when `from` does not exist
// or `to` cannot take it (the layer then stays where it was).
bool RenameLayer(CLayerSet& root, std::string_view from, std::string_view to);

// The names of the layer at `path` and of every layer below it, the
// layer's own path first ("a", "a.b", "a.b.c"); empty when absent.
// Dropping the tag histories of a deleted subtree needs them.
std::vector<std::string> CollectLayerPaths(const CLayerSet& root, std::string_view path);

}  // namespace korvane

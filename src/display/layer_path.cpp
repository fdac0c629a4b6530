// Dotted layer paths: splitting, renaming and collecting subtree names.
#include "display/layer_path.h"

#include "display/layer_set.h"

namespace korvane {
namespace {

// Walks only groups and only their back children, the maps that hold uncommitted edits; names come
// out depth first, so "a.b" is followed by its own subtree before the next sibling of "b".
void CollectBelow(const CLayerSet& set, const std::string& prefix, std::vector<std::string>& out) {
    if (set.GetKind() != CLayerSet::kGroup) {
        return;
    }
    for (const auto& [name, child] : set.GetBackChildren()) {
        const std::string childPath = prefix + "." + name;  // a copy: `out` grows below
        out.push_back(childPath);
        // A content or wrapper child is listed but adds nothing below it, since the recursive call
        // returns at once for non-groups.
        if (const auto* inner = dynamic_cast<const CLayerSet*>(child.get())) {
            CollectBelow(*inner, childPath, out);
        }
    }
}

}  // namespace

// Splits at the first dot only, and the views point into `path`, which must outlive the result.
// "a." gives name "a" and an empty rest with hasRest set.
SLayerPathStep SplitLayerPath(std::string_view path) {
    SLayerPathStep step;
    const size_t dot = path.find('.');
    if (dot == std::string_view::npos) {
        step.name = path;
        return step;
    }
    step.name = path.substr(0, dot);
    step.rest = path.substr(dot + 1);
    step.hasRest = true;
    return step;
}

bool RenameLayer(CLayerSet& root, std::string_view from, std::string_view to) {
    std::shared_ptr<ILayer> layer = root.FindChild(from);
    if (!layer) {
        return true;
    }
    if (from == to) {
        return false;
    }
    // Detaching first and reinserting at `from` on refusal keeps a failed move in place; the held
    // shared pointer keeps the layer alive while it is in no map.
    root.SetChild(from, nullptr);
    if (root.SetChild(to, layer)) {
        root.SetChild(from, layer);
        return true;
    }
    return false;
}

std::vector<std::string> CollectLayerPaths(const CLayerSet& root, std::string_view path) {
    std::vector<std::string> paths;
    const std::shared_ptr<ILayer> layer = root.FindChild(path);
    if (!layer) {
        return paths;
    }
    const std::string own(path);
    paths.push_back(own);
    // For a content or wrapper layer this adds nothing, so the list holds only `path`.
    if (const auto* set = dynamic_cast<const CLayerSet*>(layer.get())) {
        CollectBelow(*set, own, paths);
    }
    return paths;
}

}  // namespace korvane

// CKorvanePackFile: the file every loader opens; magic paths, then plain files, then pack archives.
#include "fs/korvane_pack_file.h"

#include <string>

#include "fs/confined_path.h"
#include "fs/magic_path.h"

namespace korvane {

namespace {

// What follows the magic name and its separator (":save\a\b.dat" gives
// "a\b.dat"); empty when nothing does.
std::string_view MagicRest(std::string_view path, ECharset charset) {
    for (size_t pos = 1; pos < path.size();) {
        size_t length = CharLength(path, pos, charset);
        if (length == 1 && (path[pos] == '\\' || path[pos] == '/')) return path.substr(pos + 1);
        pos += length;
    }
    return {};
}

// A magic name stands for its folder: the rest of the path stays below it.
bool MagicRestStaysInside(std::string_view path, ECharset charset) {
    std::string_view rest = MagicRest(path, charset);
    if (rest.empty()) return true;
    std::string ignored;
    EPathRefusal refusal = ResolveInsideFolder(rest, "", charset, &ignored);
    return refusal == EPathRefusal::None || refusal == EPathRefusal::Empty;
}

}  // namespace

std::unique_ptr<CFile> CKorvanePackFile::Clone(bool copyState) const {
    auto copy = std::make_unique<CKorvanePackFile>();
    if (copyState) CopyPackStateTo(*copy);
    return copy;
}

bool CKorvanePackFile::Open(std::string_view path) {
    Close();
    if (!path.empty() && path[0] == ':') {
        if (!MagicRestStaysInside(path, m_charset)) return true;
    } else if (!IsScriptReadAllowed(path, m_charset)) {
        return true;
    }
    std::string expanded;
    if (ExpandMagicPath(path, m_charset, &expanded)) return true;
    return CPackFile::Open(expanded);
}

}  // namespace korvane

// Splitting texts at a delimiter with escape bytes, and the text form of a tag.
#include "engine/vars/text_split.h"

namespace korvane {

namespace {

// Each delimiter byte that lies before the end of `source` must match.
bool DelimiterAt(std::string_view source, size_t pos, std::string_view delimiter) {
    for (size_t i = 0; i < delimiter.size() && pos + i < source.size(); ++i) {
        if (source[pos + i] != delimiter[i]) return false;
    }
    return true;
}

}  // namespace

std::vector<std::string> ExplodeText(std::string_view source, std::string_view delimiter, std::string_view escape,
                                     ECharset charset) {
    std::vector<std::string> pieces;
    // Each delimiter is at least one byte, so there are never more pieces than bytes + 1.
    ExplodeText(source, delimiter, escape, charset, source.size() + 1, pieces);
    return pieces;
}

bool ExplodeText(std::string_view source, std::string_view delimiter, std::string_view escape, ECharset charset,
                 size_t maxPieces, std::vector<std::string>& pieces) {
    pieces.assign(1, std::string());
    size_t pos = 0;
    while (pos < source.size()) {
        if (escape.find(source[pos]) != std::string_view::npos) {
            ++pos;
            if (pos == source.size() || source[pos] == '\n') continue;
        } else if (!delimiter.empty() && DelimiterAt(source, pos, delimiter)) {
            if (pieces.size() >= maxPieces) return true;
            pieces.emplace_back();
            pos += delimiter.size();
            continue;
        }
        size_t length = CharLength(source, pos, charset);
        pieces.back().append(source, pos, length);
        pos += length;
    }
    return false;
}

std::string TagDataText(const CScriptBlock& tag) {
    std::string text = tag.GetName();
    for (const auto& [name, value] : tag.Attributes()) {
        text += ',';
        text += name;
        text += ',';
        for (char c : value) {
            if (c == ',') text += '\\';
            text += c;
        }
    }
    return text;
}

}  // namespace korvane

// The default line-breaking prohibition tables of message layers.
#include "text/text_prohibit.h"

#include <initializer_list>
#include <string_view>

#include "fs/encoding.h"

namespace korvane {

namespace {

// Each ASCII character becomes its own one-byte entry. Each full-width mark is inserted twice,
// once as written and once through Utf8ToCp932, and the set drops any entry the two forms share.
std::unordered_set<std::string> MakeTable(std::string_view ascii, std::initializer_list<std::string_view> fullWidth) {
    std::unordered_set<std::string> table;
    for (char c : ascii) {
        table.insert(std::string(1, c));
    }
    for (std::string_view utf8 : fullWidth) {
        table.insert(std::string(utf8));
        table.insert(Utf8ToCp932(utf8));
    }
    return table;
}

}  // namespace

// Builds a new set on each call, so each caller gets its own copy to change.
std::unordered_set<std::string> DefaultProhibitHead() {
    return MakeTable("!?%)]},.:;", {"、", "。", "，", "．", "・", "：", "；", "！", "？", "」", "』", "）", "｝",
                                   "〕", "］", "】"});
}

std::unordered_set<std::string> DefaultProhibitFoot() {
    return MakeTable("([{", {"「", "『", "（", "｛", "〔", "［", "【"});
}

}  // namespace korvane

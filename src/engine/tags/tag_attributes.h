// Reading tag attributes with the conventions every handler shares: an
// absent attribute reads as the empty text (and is not added), integers are
// decimal, flags are false exactly for "0".
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "base/text_number.h"
#include "script/script_block.h"

namespace korvane {

inline const std::string& AttrText(const CScriptBlock& command, std::string_view name) {
    static const std::string kEmpty;
    const std::string* value = command.FindAttribute(name);
    return value ? *value : kEmpty;
}

inline int32_t AttrInt(const CScriptBlock& command, std::string_view name) {
    return DecimalInt(AttrText(command, name));
}

inline bool AttrFlag(const CScriptBlock& command, std::string_view name) {
    return FlagValue(AttrText(command, name));
}

inline bool HasAttr(const CScriptBlock& command, std::string_view name) { return command.HasAttribute(name); }

}  // namespace korvane

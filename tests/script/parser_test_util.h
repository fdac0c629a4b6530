// Helpers shared by the scenario parser tests: parsing under a character set and compact descriptions.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "fs/charset.h"
#include "fs/ini.h"
#include "script/korvane_parser.h"
#include "script/parsed_script.h"

namespace korvane::parser_test {

// Parses `text` with the engine character set `charset` and, when given,
// `tagIni` as the text of "tag.ini".
inline SParsedScript ParseWith(std::string_view text, ECharset charset,
                               std::optional<std::string> tagIni = std::nullopt) {
    CEngineCharsetScope scope(charset);
    std::optional<CIni> ini;
    if (tagIni) {
        ini.emplace(charset);
        ini->Parse(*tagIni);
    }
    CKorvaneParser parser(std::move(ini));
    return parser.Parse(text);
}

inline SParsedScript ParseUtf8(std::string_view text, std::optional<std::string> tagIni = std::nullopt) {
    return ParseWith(text, ECharset::Utf8, std::move(tagIni));
}

// "name:line" followed by " key=value" per attribute in stored order.
inline std::string Describe(const CScriptBlock& command) {
    std::string text = command.GetName() + ":" + std::to_string(command.GetLine());
    for (const auto& [key, value] : command.Attributes()) text += " " + key + "=" + value;
    return text;
}

inline std::vector<std::string> Describe(const SParsedScript& script) {
    std::vector<std::string> lines;
    for (const CScriptBlock& command : script.commands) lines.push_back(Describe(command));
    return lines;
}

using CLines = std::vector<std::string>;

}  // namespace korvane::parser_test

// CKorvaneParser: the directives &linetag, &scpsupport and &autoinsert.
#include <string>

#include "base/text_number.h"
#include "script/korvane_parser.h"
#include "script/parser_messages.h"

namespace korvane {

void CKorvaneParser::ResetDirectives() {
    m_blankLineText.clear();
    m_lineHeadText.clear();
    m_lineEndText.clear();
    m_lastCharacterTexts.clear();
    m_anyCharacterText.clear();
}

void CKorvaneParser::RunDirective(const CScriptBlock& tag) {
    const std::string& name = tag.GetName();
    if (name == "&linetag") return RunLineTagDirective(tag);
    if (name == "&scpsupport") return RunScpSupportDirective(tag);
    if (name == "&autoinsert") return RunAutoInsertDirective(tag);
    Warn(GetLineNumber(), UnknownDirectiveMessage(name, GetCharset()));
}

// allow=1 prefix=P: only lines starting with the first byte of P are line
// tags. allow=1 alone: every line starting with a letter is one. allow=0 or
// no allow: none are.
void CKorvaneParser::RunLineTagDirective(const CScriptBlock& tag) {
    const std::string* allow = tag.FindAttribute("allow");
    const std::string* prefix = tag.FindAttribute("prefix");
    bool allowed = allow && DecimalInt(*allow) != 0;
    ResetLineHeadCharacters();
    if (allowed && prefix && !prefix->empty()) {
        AddLineHeadCharacter(static_cast<uint8_t>((*prefix)[0]));
        SetLineTagSwitch(false);
    } else {
        SetLineTagSwitch(allowed);
    }
}

// Commands appended after every text line, chosen by the line's last
// character ("char") or for any character.
void CKorvaneParser::RunScpSupportDirective(const CScriptBlock& tag) {
    const std::string* mode = tag.FindAttribute("mode");
    if (tag.Attributes().empty() || (mode && *mode == "init")) {
        m_lastCharacterTexts.clear();
        m_anyCharacterText.clear();
        return;
    }
    if (!mode || (*mode != "add" && *mode != "addsp")) {
        return Warn(GetLineNumber(), ParserMessage(EParserMessage::ScpSupportBadMode, GetCharset()));
    }
    const std::string* command = tag.FindAttribute("command");
    std::string text;
    if (command && !command->empty() && (*command)[0] == '@') {
        text = "@";
    } else {
        text = "[" + (command ? *command : std::string()) + "]";
    }
    if (const std::string* character = tag.FindAttribute("char")) {
        m_lastCharacterTexts[*character] += text;
    } else {
        m_anyCharacterText += text;
    }
}

void CKorvaneParser::RunAutoInsertDirective(const CScriptBlock& tag) {
    const std::string* target = tag.FindAttribute("target");
    if (!target) return;
    const std::string* command = tag.FindAttribute("command");
    std::string text = command ? *command : std::string();
    if (*target == "blankline") {
        m_blankLineText = std::move(text);
    } else if (*target == "linehead") {
        m_lineHeadText = std::move(text);
    } else if (*target == "lineend") {
        m_lineEndText = std::move(text);
    }
}

}  // namespace korvane

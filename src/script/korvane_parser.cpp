// CKorvaneParser: set-up, the lexer hooks, line tags and the tag dispatch.
#include "script/korvane_parser.h"

#include <algorithm>
#include <utility>

#include "fs/korvane_pack_file.h"
#include "script/parser_messages.h"

namespace korvane {

namespace {

// "tag.ini" is read in chunks so a wrong size from the file layer cannot
// make a huge allocation.
constexpr size_t kReadChunk = 64 * 1024;

// Room reserved up front is capped, so a text full of brackets inside a lua
// block or a comment cannot reserve many times its own size; past the cap
// the list grows as usual.
constexpr size_t kMaxReservedCommands = size_t(1) << 20;

// An upper estimate of the commands a text makes (a command starts at a
// bracket, an @ or a line; jumps and inserted texts may add a few more),
// so the list rarely moves while it grows. Reserved memory past what is
// used is never touched.
size_t EstimateCommandCount(std::string_view text) {
    size_t count = 1;
    for (char c : text) count += c == '[' || c == '@' || c == '\n';
    return std::min(count, kMaxReservedCommands);
}

}  // namespace

CKorvaneParser::CKorvaneParser() : m_tagIni(LoadTagIni()) {}

CKorvaneParser::CKorvaneParser(std::optional<CIni> tagIni) : m_tagIni(std::move(tagIni)) {}

std::optional<CIni> CKorvaneParser::LoadTagIni() {
    CKorvanePackFile file;
    if (file.Open("tag.ini")) return std::nullopt;
    std::string bytes;
    for (;;) {
        size_t used = bytes.size();
        bytes.resize(used + kReadChunk);
        size_t count = file.Read(bytes.data() + used, kReadChunk);
        bytes.resize(used + count);
        if (count == 0) break;
    }
    CIni ini(GetEngineCharset());
    ini.Parse(bytes);
    return ini;
}

SParsedScript CKorvaneParser::Parse(std::string_view text) {
    m_script = SParsedScript();
    m_openIfs.clear();
    m_openLoops.clear();
    m_lastInvalidByteLine = 0;
    m_lastZeroByteLine = 0;
    ResetDirectives();
    m_script.commands.reserve(EstimateCommandCount(text));
    RunParse(text);
    CloseOpenBlocksAtEnd();
    return std::move(m_script);
}

void CKorvaneParser::AddCommand(CScriptBlock&& command) {
    command.SetLine(GetLineNumber());
    m_script.commands.push_back(std::move(command));
}

void CKorvaneParser::Warn(int32_t line, const std::string& message) {
    std::string warning = "(";
    warning += std::to_string(line);
    warning += "): ";
    warning += message;
    m_script.warnings.push_back(std::move(warning));
}

void CKorvaneParser::OnCommandCharacter(char character) {
    AddCommand(CScriptBlock(std::string(1, character), 0));
}

void CKorvaneParser::OnLineCommand(char prefix, std::string_view name, const std::vector<std::string>& arguments) {
    if (prefix == kLabelCharacter) {
        m_script.labels.insert_or_assign(std::string(name), CommandCount());
        return;
    }
    AddLineTag(name, arguments);
}

// Attribute names of a line tag come from "tag.ini": argument i is named by
// key "i" of the section named after the tag.
void CKorvaneParser::AddLineTag(std::string_view name, const std::vector<std::string>& arguments) {
    CScriptBlock tag{std::string(name), 0};
    if (arguments.empty()) return AddTag(std::move(tag));
    if (!m_tagIni) {
        return Warn(GetLineNumber(), ParserMessage(EParserMessage::LineTagWithoutTagIni, GetCharset()));
    }
    const auto& sections = m_tagIni->Sections();
    auto section = sections.find(tag.GetName());
    CScriptBlock::CAttributes attributes;
    attributes.reserve(arguments.size());
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string* key = nullptr;
        if (section != sections.end()) {
            auto found = section->second.find(std::to_string(i));
            if (found != section->second.end()) key = &found->second;
        }
        if (!key || key->empty()) {
            return Warn(GetLineNumber(), ParserMessage(EParserMessage::LineTagNotDefined, GetCharset()));
        }
        attributes.emplace_back(*key, arguments[i]);
    }
    tag.SetAttributes(std::move(attributes));
    AddTag(std::move(tag));
}

void CKorvaneParser::OnTag(CScriptBlock&& tag) { AddTag(std::move(tag)); }

void CKorvaneParser::AddTag(CScriptBlock&& tag) {
    const std::string& name = tag.GetName();
    if (!name.empty() && name[0] == '&') return RunDirective(tag);
    if (name == "if") return OpenIf(std::move(tag));
    if (name == "elseif") return AddElseIf(std::move(tag));
    if (name == "else") return AddElse();
    if (name == "/if") return CloseIf();
    if (name == "loop") return OpenLoop(std::move(tag));
    if (name == "/loop") return CloseLoop();
    if (name == "lua") return AddLuaBlock(std::move(tag));
    AddCommand(std::move(tag));
}

void CKorvaneParser::OnLineHead() { ParseSnippet(m_lineHeadText); }

void CKorvaneParser::OnText(std::string_view text) {
    CScriptBlock print(std::string(kPrintCommand), 0);
    print.SetAttribute(kTextAttribute, std::string(text));
    AddCommand(std::move(print));
}

// The text for the last character (or for any character), then the line-end
// text; each is copied by ParseSnippet before it runs, so a directive inside
// one cannot pull it away.
void CKorvaneParser::OnLineEnd(std::string_view lastCharacter) {
    auto found = m_lastCharacterTexts.find(lastCharacter);
    ParseSnippet(found != m_lastCharacterTexts.end() ? found->second : m_anyCharacterText);
    ParseSnippet(m_lineEndText);
}

void CKorvaneParser::OnBlankLine() { ParseSnippet(m_blankLineText); }

void CKorvaneParser::OnInvalidByte(uint8_t byte, int32_t line) {
    int32_t& last = byte == 0 ? m_lastZeroByteLine : m_lastInvalidByteLine;
    if (last == line) return;
    last = line;
    Warn(line, byte == 0 ? ParserMessage(EParserMessage::ZeroByte, GetCharset())
                         : InvalidByteMessage(byte, GetCharset()));
}

void CKorvaneParser::OnUnclosedTag(EUnclosed what, int32_t line) {
    EParserMessage message = what == EUnclosed::Quote ? EParserMessage::UnclosedQuote : EParserMessage::UnclosedTag;
    Warn(line, ParserMessage(message, GetCharset()));
}

}  // namespace korvane

// CKorvaneParser: if/elseif/else//if and loop//loop compiled into jumps; lua blocks.
#include <algorithm>
#include <string>
#include <utility>

#include "script/korvane_parser.h"
#include "script/parser_messages.h"

namespace korvane {

namespace {

constexpr std::string_view kLuaEnd = "[/lua]";
constexpr std::string_view kLuaScriptAttribute = "script";

}  // namespace

int32_t CKorvaneParser::AddGoto() {
    int32_t index = CommandCount();
    m_script.commands.emplace_back(std::string(kGotoCommand), 0);  // generated: line 0
    return index;
}

void CKorvaneParser::SetJumpTarget(int32_t command, int32_t target) {
    m_script.commands[size_t(command)].SetAttribute(kIndexAttribute, std::to_string(target));
}

void CKorvaneParser::OpenIf(CScriptBlock&& tag) {
    int32_t index = CommandCount();
    m_openIfs.push_back(SOpenIf{index, index, {}});
    AddCommand(std::move(tag));
}

// The branch before jumps over the rest of the block; the pending condition
// now skips to this elseif when false.
void CKorvaneParser::AddElseIf(CScriptBlock&& tag) {
    if (m_openIfs.empty()) return Warn(GetLineNumber(), ParserMessage(EParserMessage::ElseIfWithoutIf, GetCharset()));
    SOpenIf& open = m_openIfs.back();
    if (open.pending < 0) return Warn(GetLineNumber(), ParserMessage(EParserMessage::ElseIfAfterElse, GetCharset()));
    open.jumps.push_back(AddGoto());
    SetJumpTarget(open.pending, CommandCount());
    open.pending = CommandCount();
    AddCommand(std::move(tag));
}

void CKorvaneParser::AddElse() {
    if (m_openIfs.empty()) return Warn(GetLineNumber(), ParserMessage(EParserMessage::ElseWithoutIf, GetCharset()));
    SOpenIf& open = m_openIfs.back();
    if (open.pending < 0) return Warn(GetLineNumber(), ParserMessage(EParserMessage::ElseAfterElse, GetCharset()));
    open.jumps.push_back(AddGoto());
    SetJumpTarget(open.pending, CommandCount());
    open.pending = -1;
}

void CKorvaneParser::CloseIf() {
    if (m_openIfs.empty()) return Warn(GetLineNumber(), ParserMessage(EParserMessage::EndIfWithoutIf, GetCharset()));
    const SOpenIf& open = m_openIfs.back();
    int32_t end = CommandCount();
    if (open.pending >= 0) SetJumpTarget(open.pending, end);
    for (int32_t jump : open.jumps) SetJumpTarget(jump, end);
    m_openIfs.pop_back();
}

void CKorvaneParser::OpenLoop(CScriptBlock&& tag) {
    m_openLoops.push_back(CommandCount());
    AddCommand(std::move(tag));
}

// A jump back to the loop command; the loop command leaves past it.
void CKorvaneParser::CloseLoop() {
    if (m_openLoops.empty()) {
        return Warn(GetLineNumber(), ParserMessage(EParserMessage::EndLoopWithoutLoop, GetCharset()));
    }
    int32_t loop = m_openLoops.back();
    m_openLoops.pop_back();
    SetJumpTarget(AddGoto(), loop);
    SetJumpTarget(loop, CommandCount());
}

// The raw text up to "[/lua]" becomes the attribute "script"; without the
// closing tag the rest of the text is swallowed and the command has none.
void CKorvaneParser::AddLuaBlock(CScriptBlock&& tag) {
    tag.SetLine(GetLineNumber());
    std::string script;
    if (ReadRawUntil(kLuaEnd, script)) tag.SetAttribute(kLuaScriptAttribute, std::move(script));
    m_script.commands.push_back(std::move(tag));
}

// Blocks still open at the end of the file: a false condition would
// otherwise jump to index 0 (an absent "\vindex") and restart the file, so
// every pending jump is pointed at the end of the file, and each block is
// reported at the line of the command that opened it.
void CKorvaneParser::CloseOpenBlocksAtEnd() {
    int32_t end = CommandCount();
    std::vector<std::pair<int32_t, EParserMessage>> unclosed;
    for (const SOpenIf& open : m_openIfs) {
        if (open.pending >= 0) SetJumpTarget(open.pending, end);
        for (int32_t jump : open.jumps) SetJumpTarget(jump, end);
        unclosed.emplace_back(open.first, EParserMessage::IfNeverClosed);
    }
    for (int32_t loop : m_openLoops) {
        SetJumpTarget(loop, end);
        unclosed.emplace_back(loop, EParserMessage::LoopNeverClosed);
    }
    m_openIfs.clear();
    m_openLoops.clear();
    std::sort(unclosed.begin(), unclosed.end());
    for (const auto& [command, message] : unclosed) {
        Warn(m_script.commands[size_t(command)].GetLine(), ParserMessage(message, GetCharset()));
    }
}

}  // namespace korvane

// CKorvaneParser: this engine's scenario parser; commands, labels, line tags, directives, control flow.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "fs/ini.h"
#include "script/parsed_script.h"
#include "script/script_parser.h"

namespace korvane {

// Turns one script file into a flat command list with labels. Structured
// constructs are compiled into internal jumps here: `if`, `elseif` and
// `loop` jump to their "\vindex" when their condition is false, and every
// "\vgoto" jumps to its "\vindex". One parser parses one file; directives
// and auto-insert settings last to the end of it.
class CKorvaneParser : public CScriptParser {
public:
    // Reads "tag.ini" from the game's files (plain file, then the packs), in
    // the engine character set; without it line tags with arguments are
    // dropped with a warning.
    CKorvaneParser();
    // Takes the line-tag definitions as given (none when empty).
    explicit CKorvaneParser(std::optional<CIni> tagIni);

    // "tag.ini" as the engine finds it; empty when it cannot be opened.
    static std::optional<CIni> LoadTagIni();

    SParsedScript Parse(std::string_view text);

protected:
    void OnCommandCharacter(char character) override;
    void OnLineCommand(char prefix, std::string_view name, const std::vector<std::string>& arguments) override;
    void OnTag(CScriptBlock&& tag) override;
    void OnLineHead() override;
    void OnText(std::string_view text) override;
    void OnLineEnd(std::string_view lastCharacter) override;
    void OnBlankLine() override;
    void OnInvalidByte(uint8_t byte, int32_t line) override;
    void OnUnclosedTag(EUnclosed what, int32_t line) override;

private:
    // An `if` whose `/if` has not come yet.
    struct SOpenIf {
        int32_t first = 0;           // the `if` command
        int32_t pending = 0;         // the conditional command still waiting for its target; -1 after `else`
        std::vector<int32_t> jumps;  // "\vgoto" commands waiting for the index after `/if`
    };

    int32_t CommandCount() const { return int32_t(m_script.commands.size()); }
    void AddCommand(CScriptBlock&& command);  // with the current line
    int32_t AddGoto();
    void SetJumpTarget(int32_t command, int32_t target);
    void Warn(int32_t line, const std::string& message);

    // The hook every tag and line tag goes through.
    void AddTag(CScriptBlock&& tag);
    void AddLineTag(std::string_view name, const std::vector<std::string>& arguments);

    // Control flow (korvane_parser_flow.cpp).
    void OpenIf(CScriptBlock&& tag);
    void AddElseIf(CScriptBlock&& tag);
    void AddElse();
    void CloseIf();
    void OpenLoop(CScriptBlock&& tag);
    void CloseLoop();
    void AddLuaBlock(CScriptBlock&& tag);
    void CloseOpenBlocksAtEnd();

    // Directives (korvane_parser_directives.cpp).
    void RunDirective(const CScriptBlock& tag);
    void RunLineTagDirective(const CScriptBlock& tag);
    void RunScpSupportDirective(const CScriptBlock& tag);
    void RunAutoInsertDirective(const CScriptBlock& tag);
    void ResetDirectives();

    std::optional<CIni> m_tagIni;
    SParsedScript m_script;
    std::vector<SOpenIf> m_openIfs;
    std::vector<int32_t> m_openLoops;  // the `loop` commands
    // Bad bytes are reported once per line, zero bytes apart from the others.
    int32_t m_lastInvalidByteLine = 0;
    int32_t m_lastZeroByteLine = 0;

    // Auto-insert texts, parsed where they are inserted.
    std::string m_blankLineText;
    std::string m_lineHeadText;
    std::string m_lineEndText;
    // By the last character of a text line, and for any other character.
    std::map<std::string, std::string, std::less<>> m_lastCharacterTexts;
    std::string m_anyCharacterText;
};

}  // namespace korvane

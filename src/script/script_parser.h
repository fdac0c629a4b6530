// CScriptParser: the scenario lexer; tags, line commands, text and comments reach overridable hooks.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "fs/charset.h"
#include "script/script_block.h"

namespace korvane {

// One forward pass over the bytes of a script. The lexer knows the shapes
// of the language (tags in brackets, line commands, text, comments,
// escapes); what each shape means is left to the hooks of a subclass.
//
// Multi-byte characters are stepped over whole by the lead-byte rule of the
// character set copied at construction, so a trail byte equal to `[`, `]`,
// `\` or `@` never acts as one. A lead byte takes only bytes that are valid
// trail bytes of that character set: an invalid byte (a lead byte without
// its trail bytes, a UTF-8 byte that starts nothing) is a character of its
// own, kept and reported, and never swallows the delimiter after it. A zero
// byte is reported and dropped; it does not end the text.
//
// A tag whose `]` never comes, or a quoted value whose closing quote never
// comes, is reported on the line where it opened; the tag is dropped and
// parsing goes on at the start of the next line.
class CScriptParser {
public:
    // What a dropped tag lacked.
    enum class EUnclosed { Bracket, Quote };

    static constexpr char kEscape = '\\';
    static constexpr char kCommandCharacter = '@';
    static constexpr char kLabelCharacter = '*';
    static constexpr char kOpenBracket = '[';
    static constexpr char kCloseBracket = ']';

    // Copies the engine character set.
    CScriptParser();
    virtual ~CScriptParser() = default;
    CScriptParser(const CScriptParser&) = delete;
    CScriptParser& operator=(const CScriptParser&) = delete;

    ECharset GetCharset() const { return m_charset; }

    // Runs the main loop over `text` in the middle of a parse, as if it
    // stood at the cursor (auto-inserted texts). The cursor and the line
    // start are restored afterwards, the line number is not. A snippet
    // never starts another one: a request from inside one is ignored.
    void ParseSnippet(std::string_view text);

protected:
    // Runs the main loop over `text` up to its first zero byte, from line 1.
    void RunParse(std::string_view text);

    // --- Hooks (the defaults do nothing) ---
    // A command character (`@`) outside a tag.
    virtual void OnCommandCharacter(char character);
    // A line command: `prefix` is the line-head character that introduced it,
    // 0 for a line tag found by its first letter. `arguments` are the
    // comma-separated texts after the name, untrimmed.
    virtual void OnLineCommand(char prefix, std::string_view name, const std::vector<std::string>& arguments);
    // A complete bracketed tag with its name and attributes; the line is
    // left for the hook to set.
    virtual void OnTag(CScriptBlock&& tag);
    // Text is about to start at the beginning of a line.
    virtual void OnLineHead();
    // A text segment, leading spaces already removed.
    virtual void OnText(std::string_view text);
    // A line ended in text; `lastCharacter` is its last whole character
    // (empty when the segment held nothing).
    virtual void OnLineEnd(std::string_view lastCharacter);
    // A line held nothing but tabs and carriage returns.
    virtual void OnBlankLine();
    // A byte that is no valid character of the character set (kept where it
    // stands), or a zero byte (0, dropped), on `line`. Not called inside
    // snippets: their bytes were reported where the snippet was written.
    virtual void OnInvalidByte(uint8_t byte, int32_t line);
    // A tag opened on `line` was never closed (its `]`, or the closing quote
    // of a value opened on `line`); the tag is dropped.
    virtual void OnUnclosedTag(EUnclosed what, int32_t line);

    // The line of the cursor, 1-based.
    int32_t GetLineNumber() const { return m_line; }
    bool InSnippet() const { return m_inSnippet; }

    // Line-head characters start line commands at the beginning of a line.
    // Reset: `*` only.
    void ResetLineHeadCharacters();
    void AddLineHeadCharacter(uint8_t byte) { m_isLineHead[byte] = true; }
    // While on, a line beginning with an ASCII letter or `&` is a line tag.
    void SetLineTagSwitch(bool on) { m_lineTagSwitch = on; }
    bool GetLineTagSwitch() const { return m_lineTagSwitch; }

    // Takes the raw bytes from the cursor up to `terminator`, which is
    // consumed; nothing is interpreted. Multi-byte aware; counts line feeds.
    // False, with the cursor at the end of the text, when it never comes.
    bool ReadRawUntil(std::string_view terminator, std::string& out);

private:
    using CByteTable = std::array<bool, 256>;
    // How a token scan treats each byte: copied as part of a run (a plain
    // byte or a whole multi-byte character), or looked at (a delimiter, the
    // escape, a line feed, or what may start skipped material).
    struct SScanTable {
        std::array<uint8_t, 256> kind{};
        CByteTable delimiter{};
    };
    SScanTable MakeScanTable(std::string_view delimiters, bool stopAtBracket = false) const;

    void RunLoop();
    uint8_t ByteAt(size_t pos) const { return static_cast<uint8_t>(m_text[pos]); }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    bool AtLineStart() const { return m_lineStart != 0; }
    // Length of the valid character at `pos`; 0 when the byte there is
    // invalid (a zero byte, a byte that starts nothing, or a lead byte not
    // followed by enough valid trail bytes before the end of the text).
    size_t ValidLengthAt(size_t pos) const;
    // The valid character's length, or 1 for an invalid byte, reported.
    size_t StepAt(size_t pos);
    bool IsCommentStartAt(size_t pos) const;
    // Whether a word may end before `pos`: the end, white space, `]`, a
    // zero byte or a comment.
    bool EndsWordAt(size_t pos) const;
    void ConsumeLineFeed();
    // Appends the whole character at the cursor to `out` and moves past it
    // (a zero byte is reported and dropped).
    void TakeCharacter(std::string& out);
    void DropZeroByte();
    // Reports the invalid byte at `pos`; held while a tag is being read,
    // since an unclosed tag makes its text be read again.
    void ReportByte(size_t pos);
    void HoldReports();
    // Reports what was held before `end` and stops holding.
    void ReleaseReports(size_t end);

    // Skips tabs, carriage returns and comments; spaces and line feeds too
    // when asked.
    void Skip(bool spaces, bool lineFeeds);
    void SkipLineComment();
    void SkipBlockComment();

    // Collects up to a delimiter of `delimiters`; with `stopAtSkipped` also
    // up to a tab, a carriage return or a comment start (ReadToken),
    // otherwise those are content (ReadUntil). The escape character is
    // dropped and the character after it taken literally.
    void Scan(const SScanTable& table, bool stopAtSkipped, std::string& out);

    void ReadTag(char closing);
    // `bracket` is where the tag opened.
    void ReadTagAttributes(CScriptBlock& tag, char closing, size_t bracket);
    // Drops the tag being read: reports it at `line`, where `from` (its
    // bracket or quote) stands, and goes on at the start of the next line.
    void AbandonTag(EUnclosed what, size_t from, int32_t line);
    void ReadLineCommand(char prefix);
    void ReadText();
    void EmitText(size_t keepFrom, size_t lastCharacter);

    ECharset m_charset;
    std::array<uint8_t, 256> m_charLength{};  // 1 + trail bytes, by lead byte
    CByteTable m_isTrail{};                    // valid trail bytes of the character set
    CByteTable m_invalidAlone{};               // bytes that are never a character: 0, stray UTF-8 bytes
    std::array<uint8_t, 256> m_textClass{};   // how text treats each byte
    CByteTable m_isCommandCharacter{};
    CByteTable m_isLineHead{};
    std::array<char, 256> m_closingBracket{};  // 0 for bytes that open nothing
    SScanTable m_tagNameStop;    // " \n]", and `[` on a later line of the tag
    SScanTable m_attributeStop;  // " \n=]", and `[` on a later line of the tag
    SScanTable m_lineNameStop;   // " \n"
    SScanTable m_argumentStop;   // ",\r\n"
    SScanTable m_quoteStop;      // `"`
    bool m_lineTagSwitch = true;

    std::string_view m_text;
    size_t m_pos = 0;
    int32_t m_line = 1;
    // Line feeds consumed since the last other consumed character (tabs
    // and carriage returns do not count as consumed); not 0 = line start.
    int32_t m_lineStart = 1;
    bool m_inSnippet = false;
    // The line of the bracket of the tag being read: a `[` that is no
    // escape, no quoted text and no comment on a later line shows that the
    // tag was never closed.
    int32_t m_tagLine = 0;

    struct SHeldReport {
        size_t pos;
        int32_t line;
        uint8_t byte;
    };
    bool m_holdReports = false;
    std::vector<SHeldReport> m_heldReports;
    // Bytes read again after unclosed tags so far; past a few times the
    // text, a dropped tag resumes where its reading stopped instead, so a
    // crafted text of nested unclosed tags cannot make parsing quadratic.
    size_t m_rereadBytes = 0;

    // Reused buffers: the lexer allocates nothing per character.
    std::string m_segment;
    std::string m_lastCharacter;
    std::string m_snippet;
    std::string m_name;
    std::string m_value;
    std::vector<std::string> m_arguments;
    CScriptBlock::CAttributes m_attributes;
};

}  // namespace korvane

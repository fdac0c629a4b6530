// CScriptParser: the main loop, skipping, tokens, tags, line commands and text.
#include "script/script_parser.h"

#include <algorithm>
#include <iterator>
#include <limits>

namespace korvane {

namespace {

// How text treats a byte: part of the current run, the lead byte of a
// multi-byte character or an invalid byte (also part of the run, once its
// trail bytes are checked), or something to look at.
constexpr uint8_t kTextPlain = 0;
constexpr uint8_t kTextMultiByte = 1;
constexpr uint8_t kTextSpecial = 2;

constexpr size_t kNone = std::string::npos;

// Rewinding after unclosed tags re-reads at most this many times the text
// (plus a little for short texts).
constexpr size_t kMaxRereadFactor = 4;
constexpr size_t kMinRereadBudget = 64 * 1024;

// Valid trail bytes: Shift_JIS 40..7E and 80..FC, EUC-JP A1..FE, UTF-8
// 80..BF. None of them is an ASCII delimiter of the language.
bool IsTrailByte(uint8_t byte, ECharset charset) {
    switch (charset) {
    case ECharset::ShiftJis: return (byte >= 0x40 && byte <= 0x7E) || (byte >= 0x80 && byte <= 0xFC);
    case ECharset::EucJp: return byte >= 0xA1 && byte <= 0xFE;
    case ECharset::Utf8: return byte >= 0x80 && byte <= 0xBF;
    }
    return false;
}

// Bytes that start no character: the zero byte, and in UTF-8 a stray
// continuation byte and FE, FF.
bool IsInvalidAlone(uint8_t byte, ECharset charset) {
    if (byte == 0) return true;
    return charset == ECharset::Utf8 && ((byte >= 0x80 && byte <= 0xBF) || byte >= 0xFE);
}

bool IsAsciiLetter(uint8_t c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

}  // namespace

CScriptParser::CScriptParser() : m_charset(GetEngineCharset()) {
    for (int byte = 0; byte < 256; ++byte) {
        int trail = 0;
        IsLeadByte(static_cast<uint8_t>(byte), m_charset, &trail);
        m_charLength[size_t(byte)] = static_cast<uint8_t>(1 + trail);
        m_isTrail[size_t(byte)] = IsTrailByte(uint8_t(byte), m_charset);
        m_invalidAlone[size_t(byte)] = IsInvalidAlone(uint8_t(byte), m_charset);
        // Multi-byte characters and invalid bytes are checked as a run passes them.
        bool check = trail > 0 || m_invalidAlone[size_t(byte)];
        m_textClass[size_t(byte)] = check ? kTextMultiByte : kTextPlain;
    }
    m_isCommandCharacter[uint8_t(kCommandCharacter)] = true;
    m_closingBracket[uint8_t(kOpenBracket)] = kCloseBracket;
    for (char c : {'\n', '\t', '\r', ';', '/', kEscape, kCommandCharacter, kOpenBracket, '\0'}) {
        m_textClass[uint8_t(c)] = kTextSpecial;
    }
    ResetLineHeadCharacters();
    m_tagNameStop = MakeScanTable(" \n]", true);
    m_attributeStop = MakeScanTable(" \n=]", true);
    m_lineNameStop = MakeScanTable(" \n");
    m_argumentStop = MakeScanTable(",\r\n");
    m_quoteStop = MakeScanTable("\"");
}

CScriptParser::SScanTable CScriptParser::MakeScanTable(std::string_view delimiters, bool stopAtBracket) const {
    SScanTable table;
    for (size_t byte = 0; byte < 256; ++byte) {
        table.kind[byte] = m_textClass[byte] == kTextMultiByte ? kTextMultiByte : kTextPlain;
    }
    for (char c : {'\n', '\t', '\r', ';', '/', kEscape, '\0'}) table.kind[uint8_t(c)] = kTextSpecial;
    if (stopAtBracket) table.kind[uint8_t(kOpenBracket)] = kTextSpecial;
    for (char c : delimiters) {
        table.kind[uint8_t(c)] = kTextSpecial;
        table.delimiter[uint8_t(c)] = true;
    }
    return table;
}

void CScriptParser::OnCommandCharacter(char) {}
void CScriptParser::OnLineCommand(char, std::string_view, const std::vector<std::string>&) {}
void CScriptParser::OnTag(CScriptBlock&&) {}
void CScriptParser::OnLineHead() {}
void CScriptParser::OnText(std::string_view) {}
void CScriptParser::OnLineEnd(std::string_view) {}
void CScriptParser::OnBlankLine() {}
void CScriptParser::OnInvalidByte(uint8_t, int32_t) {}
void CScriptParser::OnUnclosedTag(EUnclosed, int32_t) {}

void CScriptParser::ResetLineHeadCharacters() {
    m_isLineHead.fill(false);
    m_isLineHead[uint8_t(kLabelCharacter)] = true;
}

void CScriptParser::RunParse(std::string_view text) {
    m_text = text;
    m_pos = 0;
    m_line = 1;
    m_lineStart = 1;
    m_inSnippet = false;
    m_holdReports = false;
    m_heldReports.clear();
    m_rereadBytes = 0;
    m_lineTagSwitch = true;
    ResetLineHeadCharacters();
    RunLoop();
}

void CScriptParser::ParseSnippet(std::string_view text) {
    if (m_inSnippet || text.empty()) return;
    // A copy: a directive inside the snippet may replace the text it came from.
    m_snippet.assign(text.substr(0, text.find('\0')));
    std::string_view savedText = m_text;
    size_t savedPos = m_pos;
    int32_t savedLineStart = m_lineStart;
    m_inSnippet = true;
    m_text = m_snippet;
    m_pos = 0;
    RunLoop();
    m_text = savedText;
    m_pos = savedPos;
    m_lineStart = savedLineStart;
    m_inSnippet = false;
}

void CScriptParser::RunLoop() {
    while (!AtEnd()) {
        Skip(false, false);
        if (AtEnd()) break;
        uint8_t c = ByteAt(m_pos);
        if (m_isCommandCharacter[c]) {
            ++m_pos;
            m_lineStart = 0;
            OnCommandCharacter(char(c));
        } else if (char closing = m_closingBracket[c]) {
            ++m_pos;
            m_lineStart = 0;
            ReadTag(closing);
        } else if (c == '\n') {
            if (AtLineStart()) OnBlankLine();
            ConsumeLineFeed();
        } else if (AtLineStart() && c != uint8_t(kEscape) && m_isLineHead[c]) {
            ++m_pos;
            m_lineStart = 0;
            ReadLineCommand(char(c));
        } else if (AtLineStart() && m_lineTagSwitch && (IsAsciiLetter(c) || c == '&')) {
            ReadLineCommand(0);
        } else {
            ReadText();
        }
    }
}

size_t CScriptParser::ValidLengthAt(size_t pos) const {
    uint8_t byte = ByteAt(pos);
    if (m_invalidAlone[byte]) return 0;
    size_t length = m_charLength[byte];
    if (length == 1) return 1;
    if (length > m_text.size() - pos) return 0;  // cut off by the end
    for (size_t i = 1; i < length; ++i) {
        if (!m_isTrail[ByteAt(pos + i)]) return 0;
    }
    return length;
}

size_t CScriptParser::StepAt(size_t pos) {
    size_t length = ValidLengthAt(pos);
    if (length != 0) return length;
    ReportByte(pos);
    return 1;
}

void CScriptParser::ReportByte(size_t pos) {
    if (m_inSnippet) return;
    uint8_t byte = ByteAt(pos);
    if (m_holdReports) {
        // Only the first bad byte and the first zero byte of a line are
        // ever reported, so only those are kept.
        for (auto it = m_heldReports.rbegin(); it != m_heldReports.rend() && it->line == m_line; ++it) {
            if ((it->byte == 0) == (byte == 0)) return;
        }
        m_heldReports.push_back({pos, m_line, byte});
    } else {
        OnInvalidByte(byte, m_line);
    }
}

void CScriptParser::HoldReports() {
    m_holdReports = true;
    m_heldReports.clear();
}

void CScriptParser::ReleaseReports(size_t end) {
    m_holdReports = false;
    for (const SHeldReport& report : m_heldReports) {
        if (report.pos < end) OnInvalidByte(report.byte, report.line);
    }
    m_heldReports.clear();
}

bool CScriptParser::EndsWordAt(size_t pos) const {
    if (pos >= m_text.size()) return true;
    char c = m_text[pos];
    return c == ' ' || c == '\n' || c == '\t' || c == '\r' || c == '\0' || c == kCloseBracket ||
           IsCommentStartAt(pos);
}

bool CScriptParser::IsCommentStartAt(size_t pos) const {
    char c = m_text[pos];
    if (c == ';') return true;
    if (c != '/' || pos + 1 >= m_text.size()) return false;
    return m_text[pos + 1] == '/' || m_text[pos + 1] == '*';
}

void CScriptParser::ConsumeLineFeed() {
    ++m_pos;
    // Saturate instead of overflowing on absurdly long texts.
    if (m_line < std::numeric_limits<int32_t>::max()) ++m_line;
    if (m_lineStart < std::numeric_limits<int32_t>::max()) ++m_lineStart;
}

void CScriptParser::TakeCharacter(std::string& out) {
    if (m_text[m_pos] == '\n') {
        out += '\n';
        ConsumeLineFeed();
        return;
    }
    if (m_text[m_pos] == '\0') return DropZeroByte();
    size_t length = StepAt(m_pos);
    out.append(m_text, m_pos, length);
    m_pos += length;
    m_lineStart = 0;
}

void CScriptParser::Skip(bool spaces, bool lineFeeds) {
    while (!AtEnd()) {
        char c = m_text[m_pos];
        if (c == '\t' || c == '\r') {
            ++m_pos;  // leaves the line start as it is
        } else if (c == ' ' && spaces) {
            ++m_pos;
            m_lineStart = 0;
        } else if (c == '\n' && lineFeeds) {
            ConsumeLineFeed();
        } else if (c == '\0') {
            DropZeroByte();  // leaves the line start as it is
        } else if (IsCommentStartAt(m_pos)) {
            if (c == '/' && m_text[m_pos + 1] == '*') {
                SkipBlockComment();
            } else {
                SkipLineComment();
            }
        } else {
            return;
        }
    }
}

void CScriptParser::DropZeroByte() {
    ReportByte(m_pos);
    ++m_pos;
}

void CScriptParser::SkipLineComment() {
    m_lineStart = 0;
    while (!AtEnd() && m_text[m_pos] != '\n') m_pos += StepAt(m_pos);
}

void CScriptParser::SkipBlockComment() {
    m_pos += 2;
    while (!AtEnd()) {
        if (m_text[m_pos] == '*' && m_pos + 1 < m_text.size() && m_text[m_pos + 1] == '/') {
            m_pos += 2;
            break;
        }
        if (m_text[m_pos] == '\n') {
            ConsumeLineFeed();
        } else {
            m_pos += StepAt(m_pos);
        }
    }
    m_lineStart = 0;
}

void CScriptParser::Scan(const SScanTable& table, bool stopAtSkipped, std::string& out) {
    out.clear();
    while (!AtEnd()) {
        size_t runStart = m_pos;
        while (m_pos < m_text.size()) {
            uint8_t kind = table.kind[ByteAt(m_pos)];
            if (kind == kTextSpecial) break;
            m_pos += kind == kTextPlain ? 1 : StepAt(m_pos);
        }
        if (m_pos != runStart) {
            out.append(m_text, runStart, m_pos - runStart);
            m_lineStart = 0;
        }
        if (AtEnd()) return;
        uint8_t c = ByteAt(m_pos);
        if (table.delimiter[c]) return;
        if (c == 0) {
            DropZeroByte();
            continue;
        }
        if (stopAtSkipped && (c == '\t' || c == '\r' || IsCommentStartAt(m_pos))) return;
        if (c == uint8_t(kOpenBracket) && m_line != m_tagLine) return;  // only tag tables stop here
        if (c == uint8_t(kEscape)) {
            ++m_pos;
            m_lineStart = 0;
            if (AtEnd()) return;
        }
        TakeCharacter(out);
    }
}

bool CScriptParser::ReadRawUntil(std::string_view terminator, std::string& out) {
    out.clear();
    size_t start = m_pos;
    while (!AtEnd()) {
        if (m_text.substr(m_pos).starts_with(terminator)) {
            out.assign(m_text, start, m_pos - start);
            m_pos += terminator.size();
            m_lineStart = 0;
            return true;
        }
        if (m_text[m_pos] == '\n') {
            ConsumeLineFeed();
        } else {
            m_pos += StepAt(m_pos);
            m_lineStart = 0;
        }
    }
    return false;
}

// After the opening bracket. Only tabs, carriage returns and comments are
// skipped before the name: "[ a=1]" has an empty name and one attribute.
void CScriptParser::ReadTag(char closing) {
    size_t bracket = m_pos - 1;
    m_tagLine = m_line;
    HoldReports();
    Skip(false, false);
    Scan(m_tagNameStop, true, m_name);
    if (AtEnd() || m_text[m_pos] == kOpenBracket) return AbandonTag(EUnclosed::Bracket, bracket, m_tagLine);
    if (m_text[m_pos] == closing) {
        ++m_pos;
        m_lineStart = 0;
        ReleaseReports(m_pos);
        if (!m_name.empty()) OnTag(CScriptBlock(m_name, 0));
        return;
    }
    CScriptBlock tag(m_name, 0);
    m_attributes.clear();
    ReadTagAttributes(tag, closing, bracket);
}

void CScriptParser::ReadTagAttributes(CScriptBlock& tag, char closing, size_t bracket) {
    int positional = 0;  // positional words are stored under "0", "1", ...
    auto addPositional = [&] { m_attributes.emplace_back(std::to_string(positional++), m_name); };
    auto finish = [&] {
        ++m_pos;
        m_lineStart = 0;
        ReleaseReports(m_pos);
        // An exact copy keeps each tag's list small; the buffer is reused.
        tag.SetAttributes(CScriptBlock::CAttributes(std::make_move_iterator(m_attributes.begin()),
                                                    std::make_move_iterator(m_attributes.end())));
        m_attributes.clear();
        OnTag(std::move(tag));
    };
    // The end of the text, or a `[` on a later line, before `]`.
    auto unclosed = [&] { return AtEnd() || m_text[m_pos] == kOpenBracket; };
    auto abandon = [&] { AbandonTag(EUnclosed::Bracket, bracket, m_tagLine); };
    for (;;) {
        Skip(true, true);
        size_t before = m_pos;
        Scan(m_attributeStop, true, m_name);
        if (unclosed()) return abandon();
        if (m_text[m_pos] == closing) {
            if (!m_name.empty()) addPositional();
            return finish();
        }
        Skip(true, true);
        if (AtEnd()) return abandon();
        if (m_text[m_pos] != '=') {
            if (!m_name.empty()) {
                addPositional();
            } else if (m_pos == before) {
                m_pos += StepAt(m_pos);  // cannot happen; guarantees progress
            }
            continue;
        }
        ++m_pos;
        m_lineStart = 0;
        Skip(true, true);
        if (AtEnd()) return abandon();
        if (m_text[m_pos] == '"') {
            // A quoted value may span lines; but one that runs to the end,
            // or whose closing quote on a later line is followed by more of
            // a word, took the opening quote of some later value for its end.
            size_t quote = m_pos;
            int32_t quoteLine = m_line;
            ++m_pos;
            Scan(m_quoteStop, false, m_value);
            if (AtEnd()) return AbandonTag(EUnclosed::Quote, quote, quoteLine);
            ++m_pos;  // the closing quote
            if (m_line != quoteLine && !EndsWordAt(m_pos)) return AbandonTag(EUnclosed::Quote, quote, quoteLine);
            if (!m_name.empty()) m_attributes.emplace_back(m_name, m_value);
            continue;
        }
        Scan(m_tagNameStop, true, m_value);
        if (unclosed()) return abandon();
        if (!m_name.empty()) m_attributes.emplace_back(m_name, m_value);
        if (m_text[m_pos] == closing) return finish();
    }
}

void CScriptParser::AbandonTag(EUnclosed what, size_t from, int32_t line) {
    m_attributes.clear();
    OnUnclosedTag(what, line);
    size_t resume = m_text.find('\n', from);
    resume = resume == kNone ? m_text.size() : resume + 1;
    size_t reread = m_pos > resume ? m_pos - resume : 0;
    size_t budget = std::max(kMinRereadBudget, kMaxRereadFactor * m_text.size());
    if (resume < m_pos && m_rereadBytes + reread <= budget) {
        m_rereadBytes += reread;
        m_pos = resume;
        m_line = line < std::numeric_limits<int32_t>::max() ? line + 1 : line;
        m_lineStart = 1;
        ReleaseReports(resume);  // what follows is read again and reported then
        return;
    }
    // Nothing to read again (the tag's line was its last), or the budget is
    // spent: go on where the reading stopped.
    ReleaseReports(m_pos);
}

// After the line-head character, or at the first letter of a line tag.
void CScriptParser::ReadLineCommand(char prefix) {
    const int32_t commandLine = m_line;
    Scan(m_lineNameStop, true, m_name);
    m_arguments.clear();
    if (!AtEnd() && m_text[m_pos] == '\n') {
        ConsumeLineFeed();
    } else {
        while (!AtEnd() && m_text[m_pos] == ' ') {
            ++m_pos;
            m_lineStart = 0;
        }
        for (;;) {
            m_arguments.emplace_back();
            Scan(m_argumentStop, false, m_arguments.back());
            if (AtEnd() || m_text[m_pos] != ',') break;
            ++m_pos;
        }
        if (!AtEnd() && m_text[m_pos] == '\n') {
            ConsumeLineFeed();
        } else if (!AtEnd() && m_text[m_pos] == '\r') {
            ++m_pos;
        }
        // Nothing after the name but spaces, a carriage return (a CR LF line
        // end) or the end of the text: no arguments rather than one empty one.
        if (m_arguments.size() == 1 && m_arguments[0].empty()) m_arguments.clear();
    }
    // The hook sees the line the command is written on (its commands and
    // warnings carry it), not the next one whose line feed was just consumed.
    const int32_t consumed = m_line - commandLine;
    m_line = commandLine;
    OnLineCommand(prefix, m_name, m_arguments);
    m_line += consumed;
}

void CScriptParser::ReadText() {
    if (AtLineStart()) OnLineHead();
    m_segment.clear();
    size_t keepFrom = kNone;       // where an escaped leading space starts the kept text
    size_t lastCharacter = kNone;  // offset of the last whole character in m_segment
    bool onlySpaces = true;        // m_segment holds nothing but spaces so far
    while (!AtEnd()) {
        // Runs of ordinary bytes and multi-byte characters are copied at once.
        size_t runStart = m_pos;
        size_t runLast = kNone;
        while (m_pos < m_text.size()) {
            uint8_t c = ByteAt(m_pos);
            uint8_t kind = m_textClass[c];
            if (kind == kTextSpecial) break;
            runLast = m_pos;
            m_pos += kind == kTextPlain ? 1 : StepAt(m_pos);
        }
        if (m_pos != runStart) {
            std::string_view run = m_text.substr(runStart, m_pos - runStart);
            if (onlySpaces) onlySpaces = run.find_first_not_of(' ') == kNone;
            lastCharacter = m_segment.size() + (runLast - runStart);
            m_segment += run;
            m_lineStart = 0;
        }
        if (AtEnd()) break;
        uint8_t c = ByteAt(m_pos);
        if (c == '\n' || m_isCommandCharacter[c] || m_closingBracket[c]) break;
        if (c == '\t' || c == '\r' || c == '\0' || IsCommentStartAt(m_pos)) {
            Skip(false, false);
            continue;
        }
        if (c == uint8_t(kEscape)) {
            ++m_pos;
            m_lineStart = 0;
            if (AtEnd()) break;
            if (onlySpaces && keepFrom == kNone && m_text[m_pos] == ' ') keepFrom = m_segment.size();
        }
        if (m_text[m_pos] == '\0') {
            DropZeroByte();  // after an escape
            continue;
        }
        if (m_text[m_pos] != ' ') onlySpaces = false;
        lastCharacter = m_segment.size();
        TakeCharacter(m_segment);
    }
    EmitText(keepFrom, lastCharacter);
}

void CScriptParser::EmitText(size_t keepFrom, size_t lastCharacter) {
    size_t leading = m_segment.find_first_not_of(' ');
    if (leading == kNone) leading = m_segment.size();
    bool spacesOnly = !m_segment.empty() && leading == m_segment.size() && keepFrom == kNone;
    if (!spacesOnly) OnText(std::string_view(m_segment).substr(keepFrom != kNone ? keepFrom : leading));
    if (AtEnd() || m_text[m_pos] != '\n') return;
    if (lastCharacter == kNone) {
        m_lastCharacter.clear();
    } else {
        m_lastCharacter.assign(m_segment, lastCharacter);
    }
    OnLineEnd(m_lastCharacter);
    ConsumeLineFeed();
}

}  // namespace korvane

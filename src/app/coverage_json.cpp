// The route-coverage file: writing it, and a strict reader for it.
#include "app/coverage_json.h"

#include <charconv>
#include <cstdio>
#include <limits>
#include <set>
#include <span>
#include <utility>
#include <vector>

#include "fs/encoding.h"
#include "platform/replace_file.h"
#include "text/utf8_decode.h"

namespace korvane {

namespace {

// Written as the "format" member and the only value Read accepts for it; a file without it is
// refused before any other member is looked at.
constexpr std::string_view kFormatName = "korvane-coverage";
// The newest version this code writes and reads; Read refuses a larger "version", so a file from a
// later writer fails with a message instead of being half read.
constexpr int64_t kFormatVersion = 1;
// The file nests five levels; anything much deeper is hostile and is
// refused before the recursive reader can exhaust the stack.
constexpr int kMaxDepth = 32;

// ---- Writing -------------------------------------------------------------

void AppendEscape(std::string& out, unsigned value) {
    char buffer[8];
    std::snprintf(buffer, sizeof buffer, "\\u%04x", value);
    out += buffer;
}

// A JSON string; a byte outside well-formed UTF-8 becomes \udcXX.
void AppendString(std::string& out, std::string_view text) {
    out += '"';
    // Walks the text one decoded character at a time; DecodeUtf8 advances pos, so each branch
    // copies or escapes exactly the bytes from start to pos.
    for (size_t pos = 0; pos < text.size();) {
        const size_t start = pos;
        const char32_t code = DecodeUtf8(text, pos);
        const unsigned char lead = static_cast<unsigned char>(text[start]);
        if (code == kReplacementCharacter && pos - start == 1 && lead >= 0x80) {
            AppendEscape(out, 0xDC00u | lead);
        } else if (code == '"' || code == '\\') {
            out += '\\';
            out += char(code);
        } else if (code < 0x20) {
            AppendEscape(out, unsigned(code));
        } else {
            // Everything else, multi-byte sequences included, is copied as written, so the output
            // stays UTF-8 wherever the input was.
            out.append(text, start, pos - start);
        }
    }
    out += '"';
}

// ---- Reading ---------------------------------------------------------------

struct SJson {
    // A parsed JSON value: type says which of the fields below hold it; items hold an array's
    // elements and members an object's, in file order.
    enum class EType { Null, Boolean, Number, String, Array, Object };
    EType type = EType::Null;
    bool boolean = false;
    std::string text;  // a string's value, or a number as written
    std::vector<SJson> items;
    // An ordered list of pairs rather than a map; the reader refuses repeated names, so a lookup
    // by name finds at most one.
    std::vector<std::pair<std::string, SJson>> members;
};

// RFC 8259 JSON, strictly: no comments, no trailing commas, no single
// quotes, strings of well-formed UTF-8. A byte-order mark in front is skipped.
class CJsonReader {
public:
    explicit CJsonReader(std::string_view text) : m_text(text) {}

    // Parses the whole text as one JSON value; on failure error gets a "line L, column C: " prefix
    // for the position where parsing stopped, then the message.
    bool Read(SJson& value, std::string& error) {
        // Only the UTF-8 byte-order mark is skipped; parsing then starts after its three bytes.
        if (m_text.substr(0, 3) == "\xEF\xBB\xBF") m_pos = 3;
        SkipSpace();
        bool ok = Value(value, 0);
        if (ok) {
            SkipSpace();
            // Whitespace may follow the value, nothing else may: "{} x" fails here.
            if (m_pos != m_text.size()) ok = Fail("text after the end of the JSON value");
        }
        if (!ok) error = Where() + m_error;
        return ok;
    }

private:
    // Records the message and returns false so callers can write return Fail(...); only the latest
    // message is kept.
    bool Fail(std::string message) {
        m_error = std::move(message);
        return false;
    }
    std::string Where() const {
        int line = 1;
        size_t lineStart = 0;
        for (size_t i = 0; i < m_pos && i < m_text.size(); ++i) {
            if (m_text[i] == '\n') {
                ++line;
                lineStart = i + 1;
            }
        }
        return "line " + std::to_string(line) + ", column " + std::to_string(m_pos - lineStart + 1) + ": ";
    }
    bool AtEnd() const { return m_pos >= m_text.size(); }
    // Reads without a bounds check; every caller checks AtEnd first.
    char Peek() const { return m_text[m_pos]; }
    // Only the four whitespace bytes JSON allows are skipped; any other, such as a form feed,
    // stays and then fails as an unexpected character.
    void SkipSpace() {
        while (!AtEnd() && (Peek() == ' ' || Peek() == '\t' || Peek() == '\n' || Peek() == '\r')) ++m_pos;
    }
    // Compares the next bytes to the whole word, so "nul" or "tru" cut off by the end of the text
    // fails; a word that runs on, like "truex", passes here and fails at the next separator check.
    bool Literal(std::string_view word) {
        if (m_text.substr(m_pos, word.size()) != word) return Fail("unknown word (expected a JSON value)");
        m_pos += word.size();
        return true;
    }

    // depth is this value's nesting level: the root is 0 and the contents of each object or array
    // are one deeper, so values down to depth 32 are accepted.
    bool Value(SJson& value, int depth) {
        if (depth > kMaxDepth) return Fail("nested more than " + std::to_string(kMaxDepth) + " levels deep");
        if (AtEnd()) return Fail("the text ends where a value should be");
        // The first byte chooses the kind; any other byte, including one that cannot start a
        // value, goes to Number, which reports it.
        switch (Peek()) {
        case '{':
            value.type = SJson::EType::Object;
            return Object(value, depth);
        case '[':
            value.type = SJson::EType::Array;
            return Array(value, depth);
        case '"':
            value.type = SJson::EType::String;
            return String(value.text);
        case 't':
            value.type = SJson::EType::Boolean;
            // The flag is set before the word is checked; if the check fails the whole parse is
            // abandoned anyway.
            value.boolean = true;
            return Literal("true");
        case 'f':
            value.type = SJson::EType::Boolean;
            return Literal("false");
        case 'n':
            value.type = SJson::EType::Null;
            return Literal("null");
        default:
            value.type = SJson::EType::Number;
            return Number(value.text);
        }
    }

    // Entered with m_pos on '{'. Names are collected in names to refuse repeats, while the members
    // keep their file order in value.
    bool Object(SJson& value, int depth) {
        std::set<std::string> names;
        ++m_pos;
        SkipSpace();
        // Only an empty object may close straight away; a '}' right after a ',' fails below as a
        // missing member name, which is how a trailing comma is refused.
        if (!AtEnd() && Peek() == '}') {
            ++m_pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            if (AtEnd()) return Fail("the text ends inside an object");
            if (Peek() != '"') return Fail("expected a member name in double quotes");
            const size_t nameStart = m_pos;
            std::string name;
            if (!String(name)) return false;
            if (!names.insert(name).second) {
                // Moves back so the error points at the opening quote of the repeated name rather
                // than after it.
                m_pos = nameStart;
                return Fail("the member \"" + name + "\" appears twice");
            }
            SkipSpace();
            if (AtEnd() || Peek() != ':') return Fail("expected ':' after a member name");
            ++m_pos;
            SkipSpace();
            SJson member;
            if (!Value(member, depth + 1)) return false;
            value.members.emplace_back(std::move(name), std::move(member));
            SkipSpace();
            if (AtEnd()) return Fail("the text ends inside an object");
            if (Peek() == '}') {
                ++m_pos;
                return true;
            }
            if (Peek() != ',') return Fail("expected ',' or '}' in an object");
            ++m_pos;
        }
    }

    // Entered with m_pos on '['. As in Object, "[1,]" fails because Value is called after the
    // comma and finds ']'.
    bool Array(SJson& value, int depth) {
        ++m_pos;
        SkipSpace();
        if (!AtEnd() && Peek() == ']') {
            ++m_pos;
            return true;
        }
        for (;;) {
            SkipSpace();
            SJson item;
            if (!Value(item, depth + 1)) return false;
            value.items.push_back(std::move(item));
            SkipSpace();
            if (AtEnd()) return Fail("the text ends inside an array");
            if (Peek() == ']') {
                ++m_pos;
                return true;
            }
            if (Peek() != ',') return Fail("expected ',' or ']' in an array");
            ++m_pos;
        }
    }

    // Consumes a run of ASCII digits and reports whether there was at least one.
    bool Digits() {
        const size_t start = m_pos;
        while (!AtEnd() && Peek() >= '0' && Peek() <= '9') ++m_pos;
        return m_pos > start;
    }

    // The number grammar of JSON; the value stays as written.
    bool Number(std::string& out) {
        // The text is only checked, not converted: "-0.5e+3" is kept as those seven bytes, and
        // CCoverageShape::Integer converts it later where a whole number is wanted.
        const size_t start = m_pos;
        if (Peek() == '-') ++m_pos;
        if (AtEnd() || Peek() < '0' || Peek() > '9') return Fail("unexpected character (expected a JSON value)");
        // A leading zero stands alone, so "012" stops after the 0 and the 1 then fails as a
        // missing separator or as text after the value.
        if (Peek() == '0') {
            ++m_pos;
        } else {
            Digits();
        }
        if (!AtEnd() && Peek() == '.') {
            ++m_pos;
            if (!Digits()) return Fail("a number needs digits after '.'");
        }
        if (!AtEnd() && (Peek() == 'e' || Peek() == 'E')) {
            ++m_pos;
            if (!AtEnd() && (Peek() == '+' || Peek() == '-')) ++m_pos;
            if (!Digits()) return Fail("a number needs digits in its exponent");
        }
        out.assign(m_text.substr(start, m_pos - start));
        return true;
    }

    bool Hex4(unsigned& value) {
        // Compares the bytes left first, so an escape cut off by the end of the text fails before
        // any digit is read.
        if (m_text.size() - m_pos < 4) return Fail("a \\u escape needs four hexadecimal digits");
        value = 0;
        for (int i = 0; i < 4; ++i) {
            const char c = m_text[m_pos++];
            unsigned digit = 0;
            if (c >= '0' && c <= '9') {
                digit = unsigned(c - '0');
            } else if (c >= 'a' && c <= 'f') {
                digit = unsigned(c - 'a' + 10);
            } else if (c >= 'A' && c <= 'F') {
                digit = unsigned(c - 'A' + 10);
            } else {
                return Fail("a \\u escape needs four hexadecimal digits");
            }
            // Example: "00e9" gives ((0*16+0)*16+14)*16+9 = 233, that is 0xE9.
            value = value * 16 + digit;
        }
        return true;
    }

    // Encodes a code point as one to four bytes by its size. Example: 0xE9 takes the two-byte
    // branch, giving 0xC0 | 3 = 0xC3 and 0x80 | 0x29 = 0xA9.
    static void AppendUtf8(std::string& out, char32_t code) {
        if (code < 0x80) {
            out += char(code);
        } else if (code < 0x800) {
            out += char(0xC0 | (code >> 6));
            out += char(0x80 | (code & 0x3F));
        } else if (code < 0x10000) {
            out += char(0xE0 | (code >> 12));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        } else {
            out += char(0xF0 | (code >> 18));
            out += char(0x80 | ((code >> 12) & 0x3F));
            out += char(0x80 | ((code >> 6) & 0x3F));
            out += char(0x80 | (code & 0x3F));
        }
    }

    // Entered on the backslash; on success the escaped character is appended to out and m_pos is
    // past the escape.
    bool Escape(std::string& out) {
        ++m_pos;  // the backslash
        if (AtEnd()) return Fail("the text ends inside an escape");
        const char c = m_text[m_pos++];
        switch (c) {
        case '"': out += '"'; return true;
        case '\\': out += '\\'; return true;
        case '/': out += '/'; return true;
        case 'b': out += '\b'; return true;
        case 'f': out += '\f'; return true;
        case 'n': out += '\n'; return true;
        case 'r': out += '\r'; return true;
        case 't': out += '\t'; return true;
        case 'u': break;
        default: return Fail("unknown escape in a string");
        }
        unsigned code = 0;
        if (!Hex4(code)) return false;
        if (code >= 0xD800 && code <= 0xDBFF) {
            unsigned low = 0;
            if (m_text.substr(m_pos, 2) != "\\u") return Fail("a high surrogate without its low surrogate");
            m_pos += 2;
            if (!Hex4(low)) return false;
            if (low < 0xDC00 || low > 0xDFFF) return Fail("a high surrogate without its low surrogate");
            AppendUtf8(out, 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00));
            return true;
        }
        if (code >= 0xDC80 && code <= 0xDCFF) {
            out += char(code & 0xFF);  // a byte of a name that is not UTF-8
            return true;
        }
        if (code >= 0xDC00 && code <= 0xDFFF) return Fail("a low surrogate without its high surrogate");
        AppendUtf8(out, code);
        return true;
    }

    // Entered on the opening quote; appends the decoded characters to out and leaves m_pos after
    // the closing quote.
    bool String(std::string& out) {
        ++m_pos;  // the opening quote
        for (;;) {
            if (AtEnd()) return Fail("the text ends inside a string");
            const unsigned char c = static_cast<unsigned char>(Peek());
            if (c == '"') {
                ++m_pos;
                return true;
            }
            // Raw bytes below 0x20, tab and newline included, are refused inside a string, as JSON
            // requires.
            if (c < 0x20) return Fail("a control character inside a string (write it as an escape)");
            if (c == '\\') {
                const size_t escapeStart = m_pos;
                if (Escape(out)) continue;
                m_pos = escapeStart;  // the error points at the backslash
                return false;
            }
            const size_t start = m_pos;
            const char32_t code = DecodeUtf8(m_text, m_pos);
            // The same one-byte test as in AppendString: a byte the decoder could not read is
            // refused and the error points at it, while a correctly encoded U+FFFD of three bytes
            // passes.
            if (code == kReplacementCharacter && m_pos - start == 1 && c >= 0x80) {
                m_pos = start;
                return Fail("bytes that are not UTF-8 inside a string");
            }
            // Characters are copied byte for byte, so the value keeps its UTF-8 as written.
            out.append(m_text, start, m_pos - start);
        }
    }

    // A view only: the text passed to the constructor must outlive the reader.
    std::string_view m_text;
    // Offset of the next unread byte; Where counts the line and column up to it.
    size_t m_pos = 0;
    std::string m_error;
};

// ---- The coverage file's shape ----------------------------------------------

// Checks of one entry; each failure names the entry ("files/main.iet/lines[2]").
class CCoverageShape {
public:
    // Checks the root's members, then each file in turn; coverage.files gets entries as they are
    // read, so a failure can leave some filled, which is why ReadCoverageJson reads into a local.
    bool Read(const SJson& root, SRunCoverage& coverage) {
        if (root.type != SJson::EType::Object) return Fail("", "the file is not a JSON object");
        const SJson* format = Member(root, "format");
        if (!format || format->type != SJson::EType::String || format->text != kFormatName) {
            return Fail("format", "not a coverage file (\"format\" must be \"korvane-coverage\")");
        }
        const SJson* version = Member(root, "version");
        int64_t number = 0;
        // Integer refuses fractions and exponents, so "1.0" and "1e0" fail here, as do 0 and
        // negative numbers.
        if (!version || !Integer(*version, number) || number < 1) {
            return Fail("version", "needs a positive whole number");
        }
        if (number > kFormatVersion) {
            // The version is quoted as written, giving for example "version 2 is newer than this
            // program reads (1)".
            return Fail("version", "version " + version->text + " is newer than this program reads (" +
                                       std::to_string(kFormatVersion) + ")");
        }
        const SJson* files = Member(root, "files");
        if (!files || files->type != SJson::EType::Object) return Fail("files", "needs an object of script files");
        // The reader has already refused repeated member names, so each name appears once here;
        // only an empty name is refused.
        for (const auto& [name, entry] : files->members) {
            if (name.empty()) return Fail("files", "a script file without a name");
            if (!File("files/" + name, entry, coverage.files[name])) return false;
        }
        return true;
    }
    const std::string& Error() const { return m_error; }

private:
    // An empty where gives the bare message, as for the root; otherwise the path comes first, as
    // in "files/a.iet/lines[2]: needs ...".
    bool Fail(const std::string& where, const std::string& message) {
        m_error = where.empty() ? message : where + ": " + message;
        return false;
    }
    // A linear search returning the first member with that name, or null when there is none.
    static const SJson* Member(const SJson& object, std::string_view name) {
        for (const auto& [key, value] : object.members) {
            if (key == name) return &value;
        }
        return nullptr;
    }
    // A number without fraction or exponent that fits 64 bits.
    static bool Integer(const SJson& value, int64_t& out) {
        if (value.type != SJson::EType::Number) return false;
        const char* first = value.text.data();
        const char* last = first + value.text.size();
        // from_chars takes an optional '-' and decimal digits and stops at '.' or 'e', so end ==
        // last then fails; a value beyond int64 fails with result_out_of_range.
        auto [end, error] = std::from_chars(first, last, out);
        return error == std::errc() && end == last;
    }
    // Only an absent member reads as empty; a present one of any other type, null included, is an
    // error.
    bool Text(const std::string& where, const SJson* value, std::string& out) {
        if (!value) {
            out.clear();
            return true;  // an absent text is the empty one
        }
        if (value->type != SJson::EType::String) return Fail(where, "needs a string");
        out = value->text;
        return true;
    }
    bool Line(const std::string& where, const SJson* value, int32_t& out) {
        int64_t number = 0;
        // A missing member, a non-integer, zero, a negative number or a value past int32 all give
        // the same message.
        if (!value || !Integer(*value, number) || number < 1 || number > std::numeric_limits<int32_t>::max()) {
            return Fail(where, "needs a line number from 1 to 2147483647");
        }
        out = int32_t(number);
        return true;
    }
    // An optional array member; null when absent.
    bool OptionalArray(const std::string& where, const SJson& object, std::string_view name, const SJson*& out) {
        out = Member(object, name);
        if (out && out->type != SJson::EType::Array) return Fail(where + "/" + std::string(name), "needs an array");
        return true;
    }

    // Each of labels, lines and choices may be absent, which reads as none; a present one must be
    // an array, and the first bad element ends the read with its index in the path.
    bool File(const std::string& where, const SJson& entry, SFileCoverage& file) {
        if (entry.type != SJson::EType::Object) return Fail(where, "needs an object");
        const SJson* labels = nullptr;
        const SJson* lines = nullptr;
        const SJson* choices = nullptr;
        if (!OptionalArray(where, entry, "labels", labels) || !OptionalArray(where, entry, "lines", lines) ||
            !OptionalArray(where, entry, "choices", choices)) {
            return false;
        }
        for (size_t i = 0; labels && i < labels->items.size(); ++i) {
            std::string label;
            if (!Text(where + "/labels[" + std::to_string(i) + "]", &labels->items[i], label)) return false;
            file.labels.insert(std::move(label));
        }
        for (size_t i = 0; lines && i < lines->items.size(); ++i) {
            int32_t line = 0;
            if (!Line(where + "/lines[" + std::to_string(i) + "]", &lines->items[i], line)) return false;
            file.lines.insert(line);
        }
        for (size_t i = 0; choices && i < choices->items.size(); ++i) {
            if (!Choice(where + "/choices[" + std::to_string(i) + "]", choices->items[i], file)) return false;
        }
        return true;
    }

    // Builds the choice's key from line, tag, file and label; tag must be a non-empty string,
    // while file and label may be absent and then read as empty.
    bool Choice(const std::string& where, const SJson& entry, SFileCoverage& file) {
        if (entry.type != SJson::EType::Object) return Fail(where, "needs an object");
        SChoiceKey key;
        if (!Line(where + "/line", Member(entry, "line"), key.line)) return false;
        const SJson* tag = Member(entry, "tag");
        if (!tag || tag->type != SJson::EType::String || tag->text.empty()) return Fail(where + "/tag", "needs a tag name");
        key.tag = tag->text;
        if (!Text(where + "/file", Member(entry, "file"), key.file) ||
            !Text(where + "/label", Member(entry, "label"), key.label)) {
            return false;
        }
        // Entries with the same key go into one record: offered ends true if any of them says so,
        // and their taken targets are all inserted.
        SChoiceCoverage& choice = file.choices[key];
        if (const SJson* offered = Member(entry, "offered")) {
            if (offered->type != SJson::EType::Boolean) return Fail(where + "/offered", "needs true or false");
            // An absent offered leaves the record's flag as it was.
            choice.offered = choice.offered || offered->boolean;
        }
        const SJson* taken = nullptr;
        if (!OptionalArray(where, entry, "taken", taken)) return false;
        for (size_t i = 0; taken && i < taken->items.size(); ++i) {
            const std::string at = where + "/taken[" + std::to_string(i) + "]";
            const SJson& target = taken->items[i];
            if (target.type != SJson::EType::Object) return Fail(at, "needs an object with \"file\" and \"label\"");
            SChoiceTarget read;
            const SJson* targetFile = Member(target, "file");
            // A taken target must name its file; its label may be absent and then reads as empty.
            if (!targetFile || targetFile->type != SJson::EType::String || targetFile->text.empty()) {
                return Fail(at + "/file", "needs the name of a script file");
            }
            read.file = targetFile->text;
            if (!Text(at + "/label", Member(target, "label"), read.label)) return false;
            choice.taken.insert(std::move(read));
        }
        return true;
    }

    std::string m_error;
};

}  // namespace

// Converts every text with ToUtf8 into a fresh result; when two names convert to the same text,
// their entries end up in one record, with offered ORed and everything else inserted together.
SRunCoverage CoverageInUtf8(const SRunCoverage& engineText) {
    SRunCoverage out;
    for (const auto& [name, file] : engineText.files) {
        SFileCoverage& converted = out.files[ToUtf8(name)];
        for (const std::string& label : file.labels) converted.labels.insert(ToUtf8(label));
        // Line numbers need no conversion and are copied as they are.
        converted.lines.insert(file.lines.begin(), file.lines.end());
        for (const auto& [key, choice] : file.choices) {
            SChoiceKey convertedKey{key.line, ToUtf8(key.tag), ToUtf8(key.file), ToUtf8(key.label)};
            SChoiceCoverage& into = converted.choices[convertedKey];
            into.offered = into.offered || choice.offered;
            for (const SChoiceTarget& target : choice.taken) {
                into.taken.insert({ToUtf8(target.file), ToUtf8(target.label)});
            }
        }
    }
    return out;
}

// Writes members in a fixed order (format, version, files; within each file labels, lines,
// choices) and the entries of each list in the order their containers iterate. Numbers go out with
// std::to_string, texts through AppendString.
std::string CoverageToJson(const SRunCoverage& coverage) {
    // The format name is written as a literal, which must equal kFormatName for Read to accept the
    // file.
    std::string out = "{\"format\": \"korvane-coverage\", \"version\": " + std::to_string(kFormatVersion) +
                      ",\n\"files\": {";
    bool firstFile = true;
    for (const auto& [name, file] : coverage.files) {
        // Commas go between entries, never after the last; each first flag tracks this for its own
        // list.
        out += firstFile ? "\n  " : ",\n  ";
        firstFile = false;
        AppendString(out, name);
        out += ": {\n    \"labels\": [";
        bool first = true;
        for (const std::string& label : file.labels) {
            if (!first) out += ", ";
            first = false;
            AppendString(out, label);
        }
        out += "],\n    \"lines\": [";
        first = true;
        for (int32_t line : file.lines) {
            if (!first) out += ", ";
            first = false;
            out += std::to_string(line);
        }
        out += "],\n    \"choices\": [";
        first = true;
        for (const auto& [key, choice] : file.choices) {
            out += first ? "\n      {\"line\": " : ",\n      {\"line\": ";
            first = false;
            out += std::to_string(key.line) + ", \"tag\": ";
            AppendString(out, key.tag);
            out += ", \"file\": ";
            AppendString(out, key.file);
            out += ", \"label\": ";
            AppendString(out, key.label);
            out += choice.offered ? ", \"offered\": true, \"taken\": [" : ", \"offered\": false, \"taken\": [";
            bool firstTarget = true;
            for (const SChoiceTarget& target : choice.taken) {
                out += firstTarget ? "{\"file\": " : ", {\"file\": ";
                firstTarget = false;
                AppendString(out, target.file);
                out += ", \"label\": ";
                AppendString(out, target.label);
                out += "}";
            }
            out += "]}";
        }
        // An empty choice list closes on the same line as "[]"; a filled one closes on its own
        // indented line.
        out += first ? "]\n  }" : "\n    ]\n  }";
    }
    // With no files the text ends with "\"files\": {}}" and a newline.
    out += firstFile ? "}}\n" : "\n}}\n";
    return out;
}

// Parses the JSON, then checks its shape; the message of whichever stage fails ends up in error.
bool ReadCoverageJson(std::string_view json, SRunCoverage& coverage, std::string& error) {
    SJson root;
    if (!CJsonReader(json).Read(root, error)) return false;
    // Filled into a local and moved into coverage only after both stages pass.
    SRunCoverage read;
    CCoverageShape shape;
    if (!shape.Read(root, read)) {
        error = shape.Error();
        return false;
    }
    coverage = std::move(read);
    return true;
}

bool WriteCoverageFile(const std::string& path, const SRunCoverage& engineText, std::string& error) {
    // Texts are turned into UTF-8 first, since CoverageToJson expects them already converted.
    const std::string json = CoverageToJson(CoverageInUtf8(engineText));
    const auto* bytes = reinterpret_cast<const uint8_t*>(json.data());
    // The result of ReplaceFileContents is negated to give this function's true on success.
    return !ReplaceFileContents(std::filesystem::path(path), std::span<const uint8_t>(bytes, json.size()), error);
}

}  // namespace korvane

// CCompute: the scan of an expression into a token list and its reduction by precedence passes.
#include "engine/expr/compute.h"

#include "engine/script_limits.h"

#include <boost/container/small_vector.hpp>

#include <algorithm>
#include <cstdint>
#include <utility>

namespace korvane {

namespace {

enum class EOperator : uint8_t {
    None,  // the token is an operand
    Multiply,
    Divide,
    Remainder,
    Add,
    Subtract,
    Less,
    Greater,
    LessEqual,
    GreaterEqual,
    Equal,
    NotEqual,
    And,
    Or,
};

// Precedence passes, highest first.
constexpr int kLevelCount = 6;

int LevelOf(EOperator op) {
    switch (op) {
    case EOperator::Multiply:
    case EOperator::Divide:
    case EOperator::Remainder: return 0;
    case EOperator::Add:
    case EOperator::Subtract: return 1;
    case EOperator::Less:
    case EOperator::Greater:
    case EOperator::LessEqual:
    case EOperator::GreaterEqual: return 2;
    case EOperator::Equal:
    case EOperator::NotEqual: return 3;
    case EOperator::And: return 4;
    case EOperator::Or: return 5;
    case EOperator::None: break;
    }
    return -1;
}

bool IsWhiteSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }

int HexValue(char c) {
    if (IsDigit(c)) return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// An operator, or an operand: a variable of the store (`variable`) or a
// temporary value of its own (literals and intermediate results).
struct SToken {
    EOperator op = EOperator::None;
    const CVariant* variable = nullptr;
    CVariant value;

    bool IsOperator() const { return op != EOperator::None; }
    const CVariant& Operand() const { return variable ? *variable : value; }
    void SetNumber(int32_t number) {
        variable = nullptr;
        value.SetInt(number);
    }
};

// Every nesting level appends its tokens to one list and cuts them off when
// it is reduced, so temporaries of typical expressions never reach the heap.
using CTokenList = boost::container::small_vector<SToken, 16>;

int32_t WrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t WrapSubtract(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t WrapMultiply(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

bool TextsOrNumbersEqual(const CVariant& a, const CVariant& b) {
    if (!a.IsString() && !b.IsString()) return a.GetInt() == b.GetInt();
    return a.GetString() == b.GetString();
}

// `left` op `right` into `left`; false on a zero divisor.
bool Apply(EOperator op, SToken& left, const SToken& right) {
    const CVariant& a = left.Operand();
    const CVariant& b = right.Operand();
    int32_t result = 0;
    switch (op) {
    case EOperator::Multiply: result = WrapMultiply(a.GetInt(), b.GetInt()); break;
    case EOperator::Divide:
    case EOperator::Remainder: {
        int32_t divisor = b.GetInt();
        if (divisor == 0) return false;
        int32_t dividend = a.GetInt();
        // -2147483648 / -1 overflows in C++; wrap-around makes it
        // -2147483648 with remainder 0.
        if (divisor == -1) {
            result = op == EOperator::Divide ? WrapSubtract(0, dividend) : 0;
        } else {
            result = op == EOperator::Divide ? dividend / divisor : dividend % divisor;
        }
        break;
    }
    case EOperator::Add:
        if (!a.IsNumeric() || !b.IsNumeric()) {
            CheckTextBytes(a.GetString().size() + b.GetString().size());
            // A temporary on the left gives up its text, so a chain of
            // concatenations grows one buffer instead of copying it each time.
            std::string text = left.variable ? left.variable->GetString() : left.value.TakeString();
            text += b.GetString();
            left.variable = nullptr;
            left.value.SetString(std::move(text));
            return true;
        }
        result = WrapAdd(a.GetInt(), b.GetInt());
        break;
    case EOperator::Subtract: result = WrapSubtract(a.GetInt(), b.GetInt()); break;
    case EOperator::Less: result = a.GetInt() < b.GetInt(); break;
    case EOperator::Greater: result = a.GetInt() > b.GetInt(); break;
    case EOperator::LessEqual: result = a.GetInt() <= b.GetInt(); break;
    case EOperator::GreaterEqual: result = a.GetInt() >= b.GetInt(); break;
    case EOperator::Equal: result = TextsOrNumbersEqual(a, b); break;
    case EOperator::NotEqual: result = !TextsOrNumbersEqual(a, b); break;
    case EOperator::And: result = a.GetInt() != 0 && b.GetInt() != 0; break;
    case EOperator::Or: result = a.GetInt() != 0 || b.GetInt() != 0; break;
    case EOperator::None: return false;
    }
    left.SetNumber(result);
    return true;
}

class CEvaluator {
public:
    CEvaluator(CCompute& store, std::string_view text) : m_store(store), m_text(text), m_charset(store.GetCharset()) {}

    // The whole text; the rest after an unmatched ')' is ignored.
    bool Evaluate(SToken& result) {
        size_t pos = 0;
        return Evaluate(pos, 0, result);
    }

private:
    enum class ELiteral { Done, Unterminated, Malformed };

    // One (sub-)expression from `pos` to its closing parenthesis (consumed)
    // or the end of the text.
    bool Evaluate(size_t& pos, int depth, SToken& result) {
        if (depth > CCompute::kMaxExpressionDepth) return false;
        size_t first = m_tokens.size();
        bool ok = Scan(pos, first, depth) && Reduce(first, result);
        m_tokens.erase(m_tokens.begin() + ptrdiff_t(first), m_tokens.end());
        return ok;
    }

    // Appends the tokens of one level, those from index `first` on.
    bool Scan(size_t& pos, size_t first, int depth) {
        while (pos < m_text.size()) {
            char c = m_text[pos];
            if (IsWhiteSpace(c)) {
                ++pos;
                continue;
            }
            if (IsDigit(c)) {
                if (!ScanNumber(pos, first)) return false;
                continue;
            }
            if (m_store.IsQuoteCharacter(c)) {
                ELiteral literal = ScanLiteral(pos, first);
                if (literal == ELiteral::Malformed) return false;
                continue;  // an unterminated literal ran to the end and is dropped
            }
            size_t length = 0;
            EOperator op = MatchOperator(pos, length);
            if (op != EOperator::None) {
                m_tokens.emplace_back().op = op;
                pos += length;
                continue;
            }
            if (c == ')') {
                ++pos;
                return true;
            }
            bool ok = c == '(' ? ScanSubExpression(pos, first, depth) : ScanIdentifier(pos, first, depth);
            if (!ok) return false;
        }
        return true;
    }

    // A two-character operator only as the exact pair; before '=' only
    // "!=", "<=", "==" and ">=" exist, so "+=" is no operator at all.
    EOperator MatchOperator(size_t pos, size_t& length) const {
        char c = m_text[pos];
        bool hasNext = pos + 1 < m_text.size();
        char next = hasNext ? m_text[pos + 1] : '\0';
        length = 2;
        if (hasNext && next == '=') {
            switch (c) {
            case '!': return EOperator::NotEqual;
            case '<': return EOperator::LessEqual;
            case '=': return EOperator::Equal;
            case '>': return EOperator::GreaterEqual;
            default: return EOperator::None;
            }
        }
        if (hasNext && c == '&' && next == '&') return EOperator::And;
        if (hasNext && c == '|' && next == '|') return EOperator::Or;
        length = 1;
        switch (c) {
        case '*': return EOperator::Multiply;
        case '/': return EOperator::Divide;
        case '%': return EOperator::Remainder;
        case '+': return EOperator::Add;
        case '-': return EOperator::Subtract;
        case '<': return EOperator::Less;
        case '>': return EOperator::Greater;
        default: return EOperator::None;
        }
    }

    bool LastIsOperand(size_t first) const { return m_tokens.size() > first && !m_tokens.back().IsOperator(); }

    // Decimal digits, or "0x" and hexadecimal digits; saturates at
    // 2147483647. A sign operator in unary position before it joins it.
    bool ScanNumber(size_t& pos, size_t first) {
        size_t start = pos;
        while (pos < m_text.size() && IsDigit(m_text[pos])) ++pos;
        int radix = 10;
        size_t digits = start;
        if (pos - start == 1 && m_text[start] == '0' && pos < m_text.size() &&
            (m_text[pos] == 'x' || m_text[pos] == 'X')) {
            radix = 16;
            digits = ++pos;
            while (pos < m_text.size() && HexValue(m_text[pos]) >= 0) ++pos;
        }
        constexpr int64_t kMax = INT32_MAX;
        int64_t value = 0;
        for (size_t i = digits; i < pos; ++i) value = std::min(kMax, value * radix + HexValue(m_text[i]));
        if (m_tokens.size() > first) {
            const SToken& last = m_tokens.back();
            if (!last.IsOperator()) return false;
            bool unary = m_tokens.size() == first + 1 || m_tokens[m_tokens.size() - 2].IsOperator();
            if (unary) {
                if (last.op == EOperator::Subtract) {
                    value = -value;
                } else if (last.op != EOperator::Add) {
                    return false;
                }
                m_tokens.pop_back();
            }
        }
        m_tokens.emplace_back().value.SetInt(int32_t(value));
        return true;
    }

    // A quoted text; a backslash takes the next character literally, and a
    // multi-byte character is taken whole, so its trail byte never ends or
    // escapes the literal.
    ELiteral ScanLiteral(size_t& pos, size_t first) {
        std::string text;
        size_t i = pos + 1;
        bool closed = false;
        while (i < m_text.size()) {
            char c = m_text[i];
            if (m_store.IsQuoteCharacter(c)) {
                closed = true;
                ++i;
                break;
            }
            if (c == '\\' && ++i == m_text.size()) break;
            size_t length = CharLength(m_text, i, m_charset);
            text.append(m_text, i, length);
            i += length;
        }
        pos = i;
        if (!closed) return ELiteral::Unterminated;
        if (LastIsOperand(first)) return ELiteral::Malformed;
        m_tokens.emplace_back().value.SetString(std::move(text));
        return ELiteral::Done;
    }

    bool ScanSubExpression(size_t& pos, size_t first, int depth) {
        ++pos;
        SToken result;
        if (!Evaluate(pos, depth + 1, result)) return false;
        if (LastIsOperand(first)) return false;
        m_tokens.push_back(std::move(result));
        return true;
    }

    // A variable name up to white space, an operator, a quote or ')';
    // "(expression)" inside it splices the expression's result into the name.
    bool ScanIdentifier(size_t& pos, size_t first, int depth) {
        size_t segment = pos;
        std::string spliced;
        bool isSpliced = false;
        while (pos < m_text.size()) {
            char c = m_text[pos];
            size_t length = 0;
            if (IsWhiteSpace(c) || m_store.IsQuoteCharacter(c) || c == ')') break;
            if (MatchOperator(pos, length) != EOperator::None) break;
            if (c == '(') {
                spliced.append(m_text, segment, pos - segment);
                isSpliced = true;
                ++pos;
                SToken part;
                if (!Evaluate(pos, depth + 1, part)) return false;
                spliced += part.Operand().GetString();
                segment = pos;
                continue;
            }
            pos += CharLength(m_text, pos, m_charset);
        }
        std::string_view name = m_text.substr(segment, pos - segment);
        if (isSpliced) {
            spliced.append(name);
            name = spliced;
        }
        CVariant* variable = m_store.Find(name);
        if (!variable) {
            m_store.SetInt(name, 0);
            variable = m_store.Find(name);
            if (!variable) return false;
        }
        if (LastIsOperand(first)) return false;
        m_tokens.emplace_back().variable = variable;
        return true;
    }

    // Operands and operators must alternate, beginning and ending with an
    // operand: anything else leaves some operator with a missing operand or
    // an operator neighbour, which no pass can reduce. Then one
    // left-to-right pass per level, compacting the list in place.
    bool Reduce(size_t first, SToken& result) {
        size_t end = m_tokens.size();
        if (end == first || (end - first) % 2 == 0) return false;
        unsigned levels = 0;
        for (size_t i = first; i < end; ++i) {
            bool wantOperator = (i - first) % 2 == 1;
            if (m_tokens[i].IsOperator() != wantOperator) return false;
            if (wantOperator) levels |= 1u << LevelOf(m_tokens[i].op);
        }
        for (int level = 0; level < kLevelCount && end > first + 1; ++level) {
            if (!(levels & (1u << level))) continue;
            size_t write = first + 1;
            for (size_t read = first + 1; read < end; read += 2) {
                if (LevelOf(m_tokens[read].op) == level) {
                    if (!Apply(m_tokens[read].op, m_tokens[write - 1], m_tokens[read + 1])) return false;
                    continue;
                }
                if (write != read) {
                    m_tokens[write] = std::move(m_tokens[read]);
                    m_tokens[write + 1] = std::move(m_tokens[read + 1]);
                }
                write += 2;
            }
            end = write;
        }
        result = std::move(m_tokens[first]);
        return true;
    }

    CCompute& m_store;
    std::string_view m_text;
    ECharset m_charset;
    CTokenList m_tokens;
};

}  // namespace

CCompute::CCompute() : m_charset(GetEngineCharset()) {}

std::string CCompute::Compute(std::string_view expression) {
    CEvaluator evaluator(*this, expression);
    SToken result;
    if (!evaluator.Evaluate(result)) return std::string();
    return result.variable ? result.variable->GetString() : result.value.TakeString();
}

std::vector<uint8_t> CCompute::QuoteCharacters() const {
    std::vector<uint8_t> quotes;
    for (size_t byte = 0; byte < m_quotes.size(); ++byte) {
        if (m_quotes.test(byte)) quotes.push_back(uint8_t(byte));
    }
    return quotes;
}

void CCompute::SetQuoteCharacters(const std::vector<uint8_t>& quotes) {
    m_quotes.reset();
    for (uint8_t quote : quotes) m_quotes.set(quote);
}

}  // namespace korvane

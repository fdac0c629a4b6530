// CCompute: a variable store that evaluates the expressions of tag attributes.
#pragma once

#include <bitset>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "engine/expr/variables.h"
#include "fs/charset.h"

namespace korvane {

// Expression language (byte strings in the script encoding):
//   operands   decimal and 0x literals (saturating at 2147483647; a sign only
//              directly in front of a literal), 'text' literals with
//              backslash escapes, (sub-expressions), and variable names,
//              in which (sub-expressions) splice their result: f.item(f.i).hp
//   operators  * / %   + -   < > <= >=   == !=   &&   ||  (highest first,
//              each level left to right; 32-bit wrap-around arithmetic)
// An unknown variable read by an expression is created with the integer 0.
class CCompute : public CVariables {
public:
    // Deeper nesting of parentheses (sub-expressions and splices) fails the
    // expression instead of the stack; scripts nest a handful of levels.
    static constexpr int kMaxExpressionDepth = 256;

    // Captures the engine character set, which string literals are stepped
    // through by.
    CCompute();

    // The result's text; the empty text when the expression is empty or
    // malformed or divides by zero. Never reports; a concatenation longer
    // than kMaxTextBytes throws CScriptLimitError for the caller's command
    // to report (the store is left as it was, but for variables the
    // expression created by reading them).
    std::string Compute(std::string_view expression);

    // Bytes that open and close string literals; none by default (the
    // engine adds the single quote once).
    void AddQuoteCharacter(char quote) { m_quotes.set(uint8_t(quote)); }
    bool IsQuoteCharacter(char c) const { return m_quotes.test(uint8_t(c)); }
    // In ascending byte order.
    std::vector<uint8_t> QuoteCharacters() const;
    void SetQuoteCharacters(const std::vector<uint8_t>& quotes);

    ECharset GetCharset() const { return m_charset; }

private:
    std::bitset<256> m_quotes;
    ECharset m_charset;
};

}  // namespace korvane

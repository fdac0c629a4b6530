// CVariant: one script variable's value, an integer or a text, each derived from the other on demand.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// One representation is authoritative (the text when IsString()); the other
// is derived on first use and cached until the next set. Reads are const and
// fill the cache, so a variable can be read through a const reference.
class CVariant {
public:
    CVariant() = default;  // the integer 0
    explicit CVariant(int32_t number) : m_number(number) {}
    explicit CVariant(std::string text) : m_text(std::move(text)), m_isString(true) {}
    virtual ~CVariant() = default;
    CVariant(const CVariant&) = default;
    CVariant& operator=(const CVariant&) = default;
    CVariant(CVariant&&) noexcept = default;
    CVariant& operator=(CVariant&&) noexcept = default;

    // An integer reads in signed decimal without padding ("-5", "0", "123").
    virtual const std::string& GetString() const;
    // A text reads as an unsigned 32-bit number taken as signed: base 16
    // after a leading "0x"/"0X", else base 10 after white space and one sign;
    // digits up to the first other byte; a minus sign negates modulo 2^32;
    // a value beyond 32 bits reads as 4294967295 (so -1).
    virtual int32_t GetInt() const;
    virtual void SetString(std::string text);
    virtual void SetInt(int32_t number);
    virtual bool IsString() const { return m_isString; }
    // Integers are numeric. A text is when it is "0x"/"0X" followed only by
    // hexadecimal digits (a lone "0x" too), or when, after one optional
    // minus sign, it holds only decimal digits (a lone "-" too). Empty, "+1",
    // " 1", "1.5" and "-0x1" are not.
    virtual bool IsNumeric() const;
    virtual bool EqualsInt(int32_t number) const { return IsNumeric() && GetInt() == number; }

    // Moves the text out (formatting an integer first) and leaves the
    // integer 0; lets expression temporaries grow without copying.
    std::string TakeString();

private:
    mutable std::string m_text;
    mutable int32_t m_number = 0;
    bool m_isString = false;
    mutable bool m_cacheValid = false;
};

// The GetInt reading of a text, for callers holding plain text.
int32_t TextToInt(std::string_view text);
// The IsNumeric test of a text.
bool IsNumericText(std::string_view text);

}  // namespace korvane

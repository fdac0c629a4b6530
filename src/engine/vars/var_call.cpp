// CVarCall: attribute readings shared by the var functions.
#include "engine/vars/var_call.h"

#include "base/text_number.h"
#include "fs/encoding.h"

namespace korvane {

// The name is read once here; the command and the host are held by reference, so both must outlive
// this object.
CVarCall::CVarCall(const CScriptBlock& command, IVarHost& host)
    : m_command(command), m_host(host), m_name(Text("name")) {}

// For the name "a", the member "size" gives "a.size" and an empty member gives "a.".
std::string CVarCall::Member(std::string_view member) const {
    std::string name = m_name;
    name += '.';
    name += member;
    return name;
}

std::string_view CVarCall::Text(std::string_view attribute) const { return TextOr(attribute, {}); }

// An attribute that is present but empty returns its empty value, not the fallback.
std::string_view CVarCall::TextOr(std::string_view attribute, std::string_view fallback) const {
    const std::string* value = m_command.FindAttribute(attribute);
    return value ? std::string_view(*value) : fallback;
}

// FlagValue decides the meaning of the text; an absent attribute is false.
bool CVarCall::IsSet(std::string_view attribute) const {
    const std::string* value = m_command.FindAttribute(attribute);
    return value && FlagValue(*value);
}

// An absent attribute passes the empty text to DecimalInt.
int32_t CVarCall::Int(std::string_view attribute) const { return DecimalInt(Text(attribute)); }

namespace {

// Every error from a var function is reported at this level.
constexpr int kErrorLevel = 1;

}  // namespace

// The message is converted from UTF-8 before it reaches the host.
void CVarCall::Error(std::string_view utf8Message) { m_host.ReportError(kErrorLevel, m_command, FromUtf8(utf8Message)); }

void CVarCall::LimitError(ELimit limit) { m_host.ReportError(kErrorLevel, m_command, LimitMessage(limit)); }

}  // namespace korvane

// The interfaces of everything that goes into a serialization payload.
#pragma once

#include <any>

namespace korvane {

class CSerializer;

// An object stored under numbered fields. Serialize writes each member with
// CSerializer::WriteField (or Write for values without a number);
// Deserialize reads the same numbers back. A number the payload lacks leaves
// its member untouched, so Deserialize must start from the defaults the
// object wants for fields that older payloads do not carry.
class ISerializable {
public:
    virtual ~ISerializable() = default;
    virtual void Serialize(CSerializer& serializer) const = 0;
    virtual void Deserialize(CSerializer& serializer) = 0;
};

// Writes and reads values held in a std::any, which carry no class of their
// own. The serializer opens a field table for each such value (as for a
// nested object), so the extension may write numbered fields: typically a
// 32-bit type code and a nested object. The value must take at least one
// byte, which a type code guarantees.
class ISerializerExtension {
public:
    virtual ~ISerializerExtension() = default;
    // Returns true when the value's type is one this extension knows and it
    // has written it; false (having written nothing) otherwise.
    virtual bool Write(CSerializer& serializer, const std::any& value) = 0;
    // Reads a value written by Write and stores it in `value`; on a payload
    // it does not understand it leaves `value` as it is.
    virtual void Read(CSerializer& serializer, std::any& value) = 0;
};

}  // namespace korvane

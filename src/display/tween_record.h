// The tween record: a stored description of a tween to start later.
#pragma once

#include <any>
#include <cstdint>

#include "save/serializable.h"
#include "save/serializer.h"

namespace korvane {

// One appearance or leave tween of message text ("scetween" lists), kept in
// save data. The record names the property and curve; the target and start
// value are only known when the tween starts.
//
// Save form, in this order: field 8 property (32-bit), 4 entire flag
// (8-bit), 3 curve, 7 difference (float), 6 duration, 9 delay step (32-bit
// each), 2 random-order flag (8-bit), 1 unit flag (32-bit), then one byte
// without a field number: the leave flag. Older records lacking a field
// keep its default.
class CTweenRecord final : public ISerializable {
public:
    // Property numbers; kNone starts no tween.
    static constexpr int32_t kLeft = 0;
    static constexpr int32_t kTop = 1;
    static constexpr int32_t kAlpha = 2;
    static constexpr int32_t kXScale = 3;
    static constexpr int32_t kYScale = 4;
    static constexpr int32_t kRotate = 5;
    static constexpr int32_t kNone = 6;

    int32_t property = kNone;
    // The tween drives the whole text block instead of each character.
    uint8_t entire = 0;
    // Curve number (easing.h).
    int32_t ease = 0;
    // Change of the property, in internal units (alpha 0..1, scale factors).
    float difference = 0.0f;
    // Milliseconds.
    int32_t duration = 0;
    // Milliseconds added per step of the character, ruby or block order.
    int32_t delayStep = 0;
    uint8_t randomOrder = 0;
    // The duration was given as "msec" rather than "time".
    int32_t unit = 0;
    // Leave tween (runs from the value away) rather than appearance.
    uint8_t leave = 0;

    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;

    bool operator==(const CTweenRecord& other) const;
};

// The serializer extension for tween records held in a std::any: field 10
// the type code kTypeCode, field 5 the record. Other values are not its own
// (Write returns false); an unknown type code fails the read.
class CTweenRecordExtension final : public ISerializerExtension {
public:
    static constexpr uint32_t kTypeCode = 1;

    bool Write(CSerializer& serializer, const std::any& value) override;
    void Read(CSerializer& serializer, std::any& value) override;
};

}  // namespace korvane

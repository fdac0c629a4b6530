// The tween record: its numbered save fields and the std::any extension.
#include "display/tween_record.h"

#include <string>

namespace korvane {

// Deserialize must read the fields in exactly this order, so a new field goes at the same spot in
// both; the field numbers themselves need not ascend.
void CTweenRecord::Serialize(CSerializer& serializer) const {
    serializer.WriteField(8, property);
    serializer.WriteField(4, entire);
    serializer.WriteField(3, ease);
    serializer.WriteField(7, difference);
    serializer.WriteField(6, duration);
    serializer.WriteField(9, delayStep);
    serializer.WriteField(2, randomOrder);
    serializer.WriteField(1, unit);
    serializer.Write(leave);
}

void CTweenRecord::Deserialize(CSerializer& serializer) {
    // Read in the written order: raw-layout saves have no tables, and the
    // unnumbered leave flag sits right after field 1's value.
    serializer.ReadField(8, property);
    serializer.ReadField(4, entire);
    serializer.ReadField(3, ease);
    serializer.ReadField(7, difference);
    serializer.ReadField(6, duration);
    serializer.ReadField(9, delayStep);
    serializer.ReadField(2, randomOrder);
    serializer.ReadField(1, unit);
    serializer.Read(leave);
}

// Every saved member is compared, the leave flag included, so two records are equal exactly when
// they save the same values.
bool CTweenRecord::operator==(const CTweenRecord& other) const {
    return property == other.property && entire == other.entire && ease == other.ease &&
           difference == other.difference && duration == other.duration && delayStep == other.delayStep &&
           randomOrder == other.randomOrder && unit == other.unit && leave == other.leave;
}

// The pointer form of any_cast yields null for any other contents, so a value that is not a tween
// record returns false with nothing written.
bool CTweenRecordExtension::Write(CSerializer& serializer, const std::any& value) {
    const auto* record = std::any_cast<CTweenRecord>(&value);
    if (record == nullptr) return false;
    // The type code goes before the record so that Read can reject an unknown kind of value before
    // reading a record.
    serializer.WriteField(10, kTypeCode);
    serializer.WriteField(5, *record);
    return true;
}

void CTweenRecordExtension::Read(CSerializer& serializer, std::any& value) {
    uint32_t code = 0;
    serializer.ReadField(10, code);
    // After a failed read of the code, this returns before the code is checked and leaves value
    // untouched.
    if (serializer.Failed()) return;
    if (code != kTypeCode) {
        serializer.Fail("unknown value type code " + std::to_string(code));
        return;
    }
    CTweenRecord record;
    serializer.ReadField(5, record);
    // A record that fails part way is never assigned, so value keeps whatever it held before.
    if (!serializer.Failed()) value = record;
}

}  // namespace korvane

// Tests of the key configuration: default roles, role queries, Alt+Enter and the saved form.
#include <gtest/gtest.h>

#include <set>
#include <vector>

#include "input/fake_input_device.h"
#include "input/input.h"
#include "input/key_config.h"
#include "save/serializer.h"

namespace korvane {
namespace {

using testing_input::CFakeInputDevice;
using testing_input::FrameTime;

// GetKeys returns null for a role without an entry, such as role 17. The helper turns that into an
// empty set so it compares cleanly.
std::set<int32_t> KeysOf(const CKeyConfig& config, int32_t role) {
    const std::set<int32_t>* keys = config.GetKeys(role);
    return keys ? *keys : std::set<int32_t>{};
}

TEST(CKeyConfig, DefaultRolesBindTheirKeysAndWheels) {
    CKeyConfig config;
    // Roles 4 and 10 default to this whole set. Role 11 uses it without 1 and 13. Role 13 uses it
    // without 143, 152 and 140.
    const std::set<int32_t> anyKey = {1, 13, 2, 27, 32, 38, 40, 65, 16, 17, 139, 154, 151, 153, 143, 152, 140};
    std::set<int32_t> anyButClick = anyKey;
    anyButClick.erase(1);
    anyButClick.erase(13);
    // For each role: the expected key set, and whether a forward or backward wheel notch counts
    // for it.
    struct SCase {
        int32_t role;
        std::set<int32_t> keys;
        bool forward;
        bool backward;
    };
    const SCase cases[] = {
        {0, {1, 13}, false, true},
        {1, {2, 27, 139}, false, false},
        {2, {2, 27, 139}, false, false},
        {3, {32, 154}, false, false},
        {4, anyKey, true, true},
        {5, {38, 151}, true, false},
        {6, {2, 27, 139}, false, false},
        {7, {38, 151}, true, false},
        {8, {40, 153}, false, true},
        {9, {65, 143}, false, false},
        {10, anyKey, true, true},
        {11, anyButClick, true, true},
        {12, {16, 152}, false, false},
        {13, {1, 13, 2, 27, 32, 38, 40, 65, 16, 17, 139, 154, 151, 153}, true, true},
        {14, {17}, false, false},
        {15, {}, false, false},
        {16, {}, false, false},
    };
    for (const SCase& c : cases) {
        EXPECT_EQ(KeysOf(config, c.role), c.keys) << "role " << c.role;
        EXPECT_EQ(config.HasWheelForward(c.role), c.forward) << "role " << c.role;
        EXPECT_EQ(config.HasWheelBackward(c.role), c.backward) << "role " << c.role;
    }
    // Only roles 0 to 16 have entries; roles 15 and 16 have empty sets. Role 17 has none, so
    // GetKeys returns nullptr.
    EXPECT_EQ(config.GetKeys(17), nullptr);
}

// CKeyConfig holds no input object and asks CInputBase::Instance(), so every role answers false
// until a CInput exists. Return decides kRoleAdvance only on its press frame. Roles with empty
// sets and unknown roles such as 99 never decide.
TEST(CKeyConfig, RolesAnswerThroughTheProcessWideInput) {
    CKeyConfig config;
    EXPECT_FALSE(config.IsRoleDecide(kRoleAdvance));  // no input object yet
    CFakeInputDevice device;
    CInput input(device, nullptr);
    device.down.set(kKeyReturn);
    input.Update(FrameTime(0));
    EXPECT_TRUE(config.IsRoleDecide(kRoleAdvance));
    EXPECT_FALSE(config.IsRoleDecide(kRoleOpenRightClick));
    EXPECT_FALSE(config.IsRoleDecide(kRoleAvoidOn));  // no entries
    EXPECT_FALSE(config.IsRoleDecide(99));
    input.Update(FrameTime(1));
    EXPECT_FALSE(config.IsRoleDecide(kRoleAdvance));  // held, no new decide

    // Control is pressed at frame 2 and still held at frame 3. By then the role reads as down but
    // no longer decides.
    device.down.reset();
    device.down.set(kKeyControl);
    input.Update(FrameTime(2));
    input.Update(FrameTime(3));
    EXPECT_TRUE(config.IsRoleDown(kRoleControlSkip));
    EXPECT_FALSE(config.IsRoleDecide(kRoleControlSkip));
}

// kRoleOpenBacklog takes only forward notches, so its query leaves the backward notch pending.
// kRoleAdvance then takes it, and its second query answers false because the notch has been
// consumed.
TEST(CKeyConfig, WheelBackwardAdvancesAndIsConsumedOnce) {
    CKeyConfig config;
    CFakeInputDevice device;
    CInput input(device, nullptr);
    input.SetWheelNotch(false);
    EXPECT_FALSE(config.IsRoleDecide(kRoleOpenBacklog));  // forward only
    EXPECT_TRUE(config.IsRoleDecide(kRoleAdvance));
    EXPECT_FALSE(config.IsRoleDecide(kRoleAdvance));
}

// A wheel code in the list sets a wheel flag instead of joining the key set. After this call
// Return no longer advances, a backward notch is refused, and a forward one decides. SetRole with
// an empty list clears the flags too.
TEST(CKeyConfig, SetRoleTakesWheelCodesAsFlags) {
    CKeyConfig config;
    const std::vector<int32_t> wheelOnly = {136};
    config.SetRole(kRoleAdvance, wheelOnly);
    EXPECT_TRUE(KeysOf(config, kRoleAdvance).empty());
    EXPECT_TRUE(config.HasWheelForward(kRoleAdvance));
    EXPECT_FALSE(config.HasWheelBackward(kRoleAdvance));

    CFakeInputDevice device;
    CInput input(device, nullptr);
    device.down.set(kKeyReturn);
    input.Update(FrameTime(0));
    EXPECT_FALSE(config.IsRoleDecide(kRoleAdvance));
    input.SetWheelNotch(false);
    EXPECT_FALSE(config.IsRoleDecide(kRoleAdvance));
    input.SetWheelNotch(true);
    EXPECT_TRUE(config.IsRoleDecide(kRoleAdvance));

    config.SetRole(kRoleAdvance, {});
    input.SetWheelNotch(true);
    EXPECT_FALSE(config.IsRoleDecide(kRoleAdvance));
    EXPECT_FALSE(config.HasWheelForward(kRoleAdvance));
}

// With Alt held, a role bound to Return does not decide. A role bound only to Alt still does.
TEST(CKorvaneKeyConfig, AltEnterNeverTriggersARoleBoundToEnter) {
    CKorvaneKeyConfig config;
    CFakeInputDevice device;
    CInput input(device, nullptr);
    device.down.set(kKeyAlt);
    device.down.set(kKeyReturn);
    input.Update(FrameTime(0));
    EXPECT_FALSE(config.IsRoleDecide(kRoleAdvance));
    // A role without Enter still answers to its own keys.
    const std::vector<int32_t> altOnly = {kKeyAlt};
    config.SetRole(kRoleAvoidOn, altOnly);
    EXPECT_TRUE(config.IsRoleDecide(kRoleAvoidOn));

    // A fresh config after Alt is released shows that a plain Return press advances as usual.
    CKorvaneKeyConfig plain;
    device.down.reset(kKeyAlt);
    device.down.reset(kKeyReturn);
    input.Update(FrameTime(1));
    device.down.set(kKeyReturn);
    input.Update(FrameTime(2));
    EXPECT_TRUE(plain.IsRoleDecide(kRoleAdvance));
}

// Only key sets are saved; wheel flags are not. Because the loaded config starts from the
// defaults, kRoleAdvance gets the saved empty key set but keeps its default backward flag and not
// the saved forward one. An out-of-range code like 300 survives, and the untouched
// kRoleControlSkip keeps {17}.
TEST(CKeyConfig, SavesKeySetsButNotWheelFlags) {
    CKorvaneKeyConfig saved;
    const std::vector<int32_t> wheelOnly = {136};
    saved.SetRole(kRoleAdvance, wheelOnly);
    const std::vector<int32_t> custom = {65, 300, 66};
    saved.SetRole(kRoleAvoidOn, custom);
    CSerializer writer(ESerialLayout::SaveFile, 256);
    writer.Write(saved);
    std::vector<uint8_t> payload = writer.Finish();
    ASSERT_FALSE(payload.empty());

    CKorvaneKeyConfig loaded;  // a load starts from the defaults
    CSerializer reader(payload, ESerialLayout::SaveFile);
    reader.Read(loaded);
    ASSERT_FALSE(reader.Failed()) << reader.Error();
    EXPECT_TRUE(KeysOf(loaded, kRoleAdvance).empty());
    EXPECT_TRUE(loaded.HasWheelBackward(kRoleAdvance));
    EXPECT_FALSE(loaded.HasWheelForward(kRoleAdvance));
    EXPECT_EQ(KeysOf(loaded, kRoleAvoidOn), (std::set<int32_t>{65, 66, 300}));
    EXPECT_EQ(KeysOf(loaded, kRoleControlSkip), (std::set<int32_t>{17}));
}

// Field 1 in the raw layout is exactly: count of roles, then per role its
// number, the count of its codes and the codes, all 32-bit little-endian.
TEST(CKeyConfig, SavedKeySetsHaveTheCountedLayout) {
    // For one role the layout is 20 bytes: count 1, role 5, code count 2, then the codes. The
    // codes come out as 1 then 13, in set order, not in the order given.
    CKeyConfig config;
    config.ClearAll();
    const std::vector<int32_t> codes = {13, 1};
    config.SetRole(5, codes);
    CSerializer writer(ESerialLayout::Raw, 64);
    writer.Write(config);
    std::vector<uint8_t> payload = writer.Finish();
    const std::vector<uint8_t> expected = {1, 0, 0, 0, 5, 0, 0, 0, 2, 0, 0, 0, 1, 0, 0, 0, 13, 0, 0, 0};
    EXPECT_EQ(payload, expected);
}

// Reading half a payload fails, and kRoleAdvance keeps its {65} binding instead of being
// overwritten.
TEST(CKeyConfig, CorruptSaveLeavesTheBindingsAlone) {
    CKeyConfig saved;
    CSerializer writer(ESerialLayout::Raw, 64);
    writer.Write(saved);
    std::vector<uint8_t> payload = writer.Finish();
    payload.resize(payload.size() / 2);
    CKeyConfig loaded;
    const std::vector<int32_t> custom = {65};
    loaded.SetRole(kRoleAdvance, custom);
    CSerializer reader(payload, ESerialLayout::Raw);
    reader.Read(loaded);
    EXPECT_TRUE(reader.Failed());
    EXPECT_EQ(KeysOf(loaded, kRoleAdvance), (std::set<int32_t>{65}));
}

}  // namespace
}  // namespace korvane

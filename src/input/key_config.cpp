// Role bindings, the default table, role queries and the saved form of the key sets.
#include "input/key_config.h"

#include <initializer_list>
#include <vector>

#include "input/input_base.h"
#include "platform/input_device.h"
#include "save/serializer.h"

namespace korvane {

namespace {

// The field number under which the role key sets are saved.
constexpr uint32_t kFieldKeySets = 1;

// Every key that shows a hidden message window again (role 4).
const std::vector<int32_t> kAnyKey = {1, 13, 2, 27, 32, 38, 40, 65, 16, 17, 139, 154, 151, 153, 143, 152, 140};

// One row of the default table. The wheel directions are kept as flags, apart from the key codes.
struct SDefaultRole {
    int32_t role;
    std::vector<int32_t> keys;
    bool wheelForward;
    bool wheelBackward;
};

std::vector<SDefaultRole> DefaultRoles() {
    std::vector<int32_t> anyKeyButClick;
    // The same list with codes 1 and 13 removed, leaving 15 codes.
    for (int32_t code : kAnyKey) {
        if (code != 1 && code != 13) anyKeyButClick.push_back(code);
    }
    return {
        {kRoleAdvance, {1, 13}, false, true},
        {kRoleOpenRightClick, {2, 27, 139}, false, false},
        {kRoleCloseRightClick, {2, 27, 139}, false, false},
        {kRoleHideWindow, {32, 154}, false, false},
        {kRoleShowWindow, kAnyKey, true, true},
        {kRoleOpenBacklog, {38, 151}, true, false},
        {kRoleCloseBacklog, {2, 27, 139}, false, false},
        {kRoleBacklogBack, {38, 151}, true, false},
        {kRoleBacklogForward, {40, 153}, false, true},
        {kRoleAutoOn, {65, 143}, false, false},
        {kRoleAutoStopByClick, kAnyKey, true, true},
        {kRoleAutoStop, anyKeyButClick, true, true},
        {kRoleSkipOn, {16, 152}, false, false},
        {kRoleSkipOff, {1, 13, 2, 27, 32, 38, 40, 65, 16, 17, 139, 154, 151, 153}, true, true},
        {kRoleControlSkip, {17}, false, false},
        {kRoleAvoidOn, {}, false, false},
        {kRoleAvoidOff, {}, false, false},
    };
}

template <class Map>
bool FlagOf(const Map& map, int32_t role) {
    auto it = map.find(role);
    return it != map.end() && it->second;
}

}  // namespace

CKeyConfig::CKeyConfig() { SetDefaults(); }

void CKeyConfig::ClearAll() {
    m_keys.clear();
    m_wheelForward.clear();
    m_wheelBackward.clear();
}

void CKeyConfig::SetDefaults() {
    // Clearing first drops any role set through SetRole that the default table does not list.
    ClearAll();
    for (const SDefaultRole& entry : DefaultRoles()) {
        // Duplicate codes collapse into the set.
        m_keys[entry.role] = std::set<int32_t>(entry.keys.begin(), entry.keys.end());
        m_wheelForward[entry.role] = entry.wheelForward;
        m_wheelBackward[entry.role] = entry.wheelBackward;
    }
}

void CKeyConfig::SetRole(int32_t role, std::span<const int32_t> codes) {
    // The role is created if absent; its keys and both wheel flags are reset, so the call replaces
    // the role whole. Example: {13, kKeyWheelForward} gives keys {13} and the forward flag.
    std::set<int32_t>& keys = m_keys[role];
    keys.clear();
    m_wheelForward[role] = false;
    m_wheelBackward[role] = false;
    for (int32_t code : codes) {
        if (code == kKeyWheelForward) {
            m_wheelForward[role] = true;
        } else if (code == kKeyWheelBackward) {
            m_wheelBackward[role] = true;
        } else {
            keys.insert(code);
        }
    }
}

template <class Query>
bool CKeyConfig::AskRole(int32_t role, Query query) {
    // Without a registered input object every role answers false.
    if (!CInputBase::Instance()) return false;
    // The wheel is asked before any key; in CInput a wheel query that answers true consumes the
    // notch, so one notch satisfies one role query.
    if (FlagOf(m_wheelForward, role) && query(kKeyWheelForward)) return true;
    if (FlagOf(m_wheelBackward, role) && query(kKeyWheelBackward)) return true;
    auto it = m_keys.find(role);
    if (it == m_keys.end()) return false;
    // Codes are asked in ascending order, and the loop stops at the first that answers true.
    for (int32_t code : it->second) {
        if (query(code)) return true;
    }
    return false;
}

bool CKeyConfig::IsRoleDecide(int32_t role) {
    return AskRole(role, [](int32_t code) { return CInputBase::Instance()->IsDecide(code); });
}

bool CKeyConfig::IsRoleDown(int32_t role) {
    return AskRole(role, [](int32_t code) { return CInputBase::Instance()->IsDown(code); });
}

const std::set<int32_t>* CKeyConfig::GetKeys(int32_t role) const {
    auto it = m_keys.find(role);
    // Null for a role never set; default roles with no keys return an empty set.
    return it == m_keys.end() ? nullptr : &it->second;
}

bool CKeyConfig::HasWheelForward(int32_t role) const { return FlagOf(m_wheelForward, role); }

bool CKeyConfig::HasWheelBackward(int32_t role) const { return FlagOf(m_wheelBackward, role); }

// Field 1: a 32-bit count of roles, then per role its 32-bit number and its
// set (a 32-bit count and the 32-bit codes).
void CKeyConfig::Serialize(CSerializer& serializer) const { serializer.WriteField(kFieldKeySets, m_keys); }

void CKeyConfig::Deserialize(CSerializer& serializer) {
    // A save without the field leaves the current sets untouched.
    if (!serializer.HasField(kFieldKeySets)) return;
    std::map<int32_t, std::set<int32_t>> keys;
    serializer.ReadField(kFieldKeySets, keys);
    // Reading into a temporary keeps the current sets if the read fails.
    if (!serializer.Failed()) m_keys = std::move(keys);
}

bool CKorvaneKeyConfig::IsRoleDecide(int32_t role) {
    const std::set<int32_t>* keys = GetKeys(role);
    CInputBase* input = CInputBase::Instance();
    // When the role lists Return, Alt is down and Return decides, the whole role answers false,
    // even if another of its keys also decides.
    if (keys && input && keys->contains(kKeyReturn) && input->IsDown(kKeyAlt) && input->IsDecide(kKeyReturn)) {
        return false;
    }
    return CKeyConfig::IsRoleDecide(role);
}

}  // namespace korvane

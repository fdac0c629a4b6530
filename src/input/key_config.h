// Roles (engine actions) bound to sets of key codes and wheel directions.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <span>

#include "save/serializable.h"

namespace korvane {

class CInputBase;

// Role numbers of the default bindings and what reads them.
enum EKeyRole : int32_t {
    kRoleAdvance = 0,            // click wait, skippable transition, video skip (mode 1)
    kRoleOpenRightClick = 1,     // right-click subroutine; video skip (mode 2)
    kRoleCloseRightClick = 2,
    kRoleHideWindow = 3,
    kRoleShowWindow = 4,
    kRoleOpenBacklog = 5,
    kRoleCloseBacklog = 6,
    kRoleBacklogBack = 7,
    kRoleBacklogForward = 8,
    kRoleAutoOn = 9,
    kRoleAutoStopByClick = 10,
    kRoleAutoStop = 11,
    kRoleSkipOn = 12,
    kRoleSkipOff = 13,
    kRoleControlSkip = 14,       // held, asked with IsRoleDown
    kRoleAvoidOn = 15,
    kRoleAvoidOff = 16,
    kRoleCount = 17,
};

// Asks the process-wide input object (CInputBase::Instance()); with none,
// every role answers false. Saved as field 1: the key sets only (role
// number → set of codes); the wheel flags are not saved, so after a load
// they are those of the bindings the object had before (the defaults, since
// a load re-initialises the engine first).
class CKeyConfig : public ISerializable {
public:
    CKeyConfig();
    ~CKeyConfig() override = default;

    // The 17 default roles.
    void SetDefaults();
    // What the keyconfig tag does: clears the role's keys and wheel flags,
    // then 136 sets the wheel-forward flag, 137 the wheel-backward flag and
    // every other code joins the role's set.
    void SetRole(int32_t role, std::span<const int32_t> codes);
    void ClearAll();

    // The wheel flag's IsDecide, or IsDecide of any code of the role.
    virtual bool IsRoleDecide(int32_t role);
    // The same with IsDown (the held control-skip role).
    virtual bool IsRoleDown(int32_t role);

    const std::set<int32_t>* GetKeys(int32_t role) const;
    bool HasWheelForward(int32_t role) const;
    bool HasWheelBackward(int32_t role) const;

    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;

private:
    template <class Query>
    bool AskRole(int32_t role, Query query);

    std::map<int32_t, std::set<int32_t>> m_keys;
    std::map<int32_t, bool> m_wheelForward;
    std::map<int32_t, bool> m_wheelBackward;
};

// The engine's key configuration: a role whose set holds Enter never
// triggers while Alt is down and Enter is decided, because Alt+Enter toggles
// full screen.
class CKorvaneKeyConfig final : public CKeyConfig {
public:
    bool IsRoleDecide(int32_t role) override;
};

}  // namespace korvane

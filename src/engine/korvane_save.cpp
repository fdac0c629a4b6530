// CKorvane: loading and writing the system data ("saveg.dat", "system.dat").
#include <string>
#include <string_view>

#include "engine/korvane.h"
#include "engine/expr/korvane_variables.h"
#include "save/save_data.h"
#include "save/serializer.h"

namespace korvane {

namespace {

// The global file as the engine writes it: the already-read sets, then the
// "g." variables straight from the store.
class CGlobalFileWriter final : public ISerializable {
public:
    CGlobalFileWriter(const CAlreadyReadSets& read, const CKorvaneVariables& variables)
        : m_read(read), m_variables(variables) {}
    void Serialize(CSerializer& serializer) const override {
        serializer.WriteField(CGlobalSaveData::kAlreadyReadField, m_read);
        m_variables.SerializePrefixed(serializer, CGlobalSaveData::kVariablesField, kGlobalPrefix);
    }
    void Deserialize(CSerializer&) override {}

private:
    const CAlreadyReadSets& m_read;
    const CKorvaneVariables& m_variables;
};

class CSystemFileWriter final : public ISerializable {
public:
    explicit CSystemFileWriter(const CKorvaneVariables& variables) : m_variables(variables) {}
    void Serialize(CSerializer& serializer) const override {
        m_variables.SerializePrefixed(serializer, CSystemSaveData::kVariablesField, kSystemPrefix);
    }
    void Deserialize(CSerializer&) override {}

private:
    const CKorvaneVariables& m_variables;
};

// Stores each variable of the file's own name space as text, marking
// nothing changed. A name outside it (an edited or foreign file) would let
// the file set variables it does not own, so it is skipped and counted.
size_t StoreVariables(CKorvaneVariables& store, const std::map<std::string, std::string>& variables,
                      std::string_view prefix) {
    size_t skipped = 0;
    for (const auto& [name, text] : variables) {
        if (!HasNamePrefix(name, prefix)) {
            ++skipped;
            continue;
        }
        store.CVariables::SetString(name, text);
    }
    return skipped;
}

}  // namespace

void CKorvane::LoadSystemData() {
    std::string error;
    CGlobalSaveData globals;
    ESaveReadResult result = m_saveData->Read(kGlobalSaveFile, ESaveKind::Global, globals, error);
    if (result == ESaveReadResult::Failed) {
        Log(kLevelError, error);
    } else if (result == ESaveReadResult::Read) {
        m_alreadyRead = std::move(globals.alreadyRead);
        if (size_t skipped = StoreVariables(*m_variables, globals.variables, kGlobalPrefix)) {
            Log(kLevelWarning, std::string(kGlobalSaveFile) + ": " + std::to_string(skipped) +
                                   " variables without the \"g.\" prefix were ignored");
        }
    }
    CSystemSaveData system;
    error.clear();
    result = m_saveData->Read(kSystemSaveFile, ESaveKind::System, system, error);
    if (result == ESaveReadResult::Failed) {
        Log(kLevelError, error);
    } else if (result == ESaveReadResult::Read) {
        if (size_t skipped = StoreVariables(*m_variables, system.variables, kSystemPrefix)) {
            Log(kLevelWarning, std::string(kSystemSaveFile) + ": " + std::to_string(skipped) +
                                   " variables without the \"s.\" prefix were ignored");
        }
    }
}

bool CKorvane::SaveSystemData(bool force) {
    if (!force && !m_variables->IsGlobalsDirty()) return false;
    std::string error;
    if (m_saveData->Write(kGlobalSaveFile, ESaveKind::Global, CGlobalFileWriter(m_alreadyRead, *m_variables),
                          error)) {
        // Still changed: the next save tries again.
        Log(kLevelError, error);
        return true;
    }
    m_variables->ClearGlobalsDirty();
    if (m_saveData->Write(kSystemSaveFile, ESaveKind::System, CSystemFileWriter(*m_variables), error)) {
        Log(kLevelError, error);
        return true;
    }
    return false;
}

}  // namespace korvane

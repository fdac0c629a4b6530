// CKorvane: the game-save fields that belong to the backlog.
#include "engine/korvane.h"

#include <map>

#include "save/serializer.h"
#include "text/backlog.h"

namespace korvane {

namespace {

// A layer named for a message layer (fields 19 and 20): 1 whether it is
// set, 2 the layer's name.
class CLayerNameRecord : public ISerializable {
public:
    CLayerNameRecord() = default;
    explicit CLayerNameRecord(std::string layerName) : set(true), name(std::move(layerName)) {}
    void Serialize(CSerializer& serializer) const override {
        serializer.WriteField(1, set);
        serializer.WriteField(2, name);
    }
    void Deserialize(CSerializer& serializer) override {
        serializer.ReadField(1, set);
        serializer.ReadField(2, name);
    }
    bool set = false;
    std::string name;
};

}  // namespace

void CKorvane::SerializeBacklogFields(CSerializer& serializer, bool includeBacklog) const {
    serializer.WriteField(62, m_reading.backlogLayer);
    serializer.WriteField(52, m_backlogSettings.write);
    serializer.WriteField(61, m_backlogSettings.includeFont);
    serializer.WriteField(17, m_reading.backlogAllowed);
    // The hidden layers as a set: name → true.
    std::map<std::string, bool> hidden;
    for (const std::string& name : m_backlogSettings.hideLayers) hidden[name] = true;
    serializer.WriteField(37, hidden);
    std::map<std::string, CLayerNameRecord> parents;
    for (const auto& [messageLayer, layer] : m_backlogSettings.parents) parents.emplace(messageLayer, layer);
    serializer.WriteField(20, parents);
    if (includeBacklog) {
        if (m_backlog) {
            serializer.WriteField(31, *m_backlog);
        } else {
            const CBackLog empty(nullptr);
            serializer.WriteField(31, empty);
        }
    }
}

void CKorvane::DeserializeBacklogFields(CSerializer& serializer) {
    serializer.ReadField(62, m_reading.backlogLayer);
    serializer.ReadField(52, m_backlogSettings.write);
    serializer.ReadField(61, m_backlogSettings.includeFont);
    serializer.ReadField(17, m_reading.backlogAllowed);
    if (serializer.HasField(37)) {
        std::map<std::string, bool> hidden;
        serializer.ReadField(37, hidden);
        m_backlogSettings.hideLayers.clear();
        for (const auto& [name, on] : hidden) {
            if (on) m_backlogSettings.hideLayers.push_back(name);
        }
    }
    if (serializer.HasField(20)) {
        std::map<std::string, CLayerNameRecord> parents;
        serializer.ReadField(20, parents);
        m_backlogSettings.parents.clear();
        for (const auto& [messageLayer, record] : parents) {
            if (record.set) m_backlogSettings.parents[messageLayer] = record.name;
        }
    }
    // A save without the backlog leaves the pages as they are.
    if (serializer.HasField(31)) serializer.ReadField(31, Backlog());
}

}  // namespace korvane

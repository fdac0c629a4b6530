// CKorvane: the game-save fields that belong to the backlog.
#include "engine/korvane.h"

#include <map>
#include <type_traits>
#include <utility>

#include "engine/game_save_state.h"
#include "save/serializer.h"
#include "text/backlog.h"

namespace korvane {

namespace {

// A layer named for a message layer (fields 19 and 20): 1 whether it is
// set, 2 the layer's name.
class CLayerNameRecord : public ISerializable {
public:
    // This default (not set, no name) is what each map value starts as when field 20 is read back
    // in DecodeBacklogFields.
    CLayerNameRecord() = default;
    // SerializeBacklogFields uses this through emplace, so each saved parent becomes a record with
    // set true.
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

// Writes the settings as fields 62, 52, 61, 17, 37 and 20, and the backlog pages as field 31 only
// when includeBacklog is set. DecodeBacklogFields reads the same numbers back.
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
    // With no backlog object, a CBackLog built with null still fills field 31. A save made with
    // includeBacklog therefore always carries the pages field, and loading it replaces the pages.
    if (includeBacklog) {
        if (m_backlog) {
            serializer.WriteField(31, *m_backlog);
        } else {
            const CBackLog empty(nullptr);
            serializer.WriteField(31, empty);
        }
    }
}

// Returns true on failure. Everything is read into a local copy first, so a failed read leaves
// fields as it was.
bool DecodeBacklogFields(CSerializer& serializer, SBacklogSaveFields& fields) {
    SBacklogSaveFields read;
    // Each field of SBacklogSaveFields is an optional. An absent number leaves it empty, and
    // CommitBacklogFields then keeps the engine's current value.
    auto optional = [&serializer](uint32_t number, auto& field) {
        if (!serializer.HasField(number)) return;
        typename std::remove_reference_t<decltype(field)>::value_type value{};
        serializer.ReadField(number, value);
        field = std::move(value);
    };
    optional(62, read.layer);
    optional(52, read.write);
    optional(61, read.includeFont);
    optional(17, read.allowed);
    // The hidden layers as a set: name → true.
    if (serializer.HasField(37)) {
        std::map<std::string, bool> hidden;
        serializer.ReadField(37, hidden);
        // A present field 37 sets the list even when every entry is false, so a save with no
        // hidden layers clears them on load. Entries mapped to false are dropped.
        std::vector<std::string>& names = read.hideLayers.emplace();
        for (const auto& [name, on] : hidden) {
            if (on) names.push_back(name);
        }
    }
    if (serializer.HasField(20)) {
        std::map<std::string, CLayerNameRecord> parents;
        serializer.ReadField(20, parents);
        std::map<std::string, std::string>& named = read.parents.emplace();
        for (const auto& [messageLayer, record] : parents) {
            if (record.set) named[messageLayer] = record.name;
        }
    }
    if (serializer.HasField(31)) {
        // The pages are decoded into a throwaway backlog only to check the bytes.
        // CommitBacklogFields reads field 31 again into the real one.
        CBackLog pages(nullptr);
        serializer.ReadField(31, pages);
        read.hasPages = true;
    }
    // This is checked once, after all the reads, so one bad field rejects the whole set.
    if (serializer.Failed()) return true;
    fields = std::move(read);
    return false;
}

void CKorvane::CommitBacklogFields(const SBacklogSaveFields& fields, CSerializer& serializer) {
    if (fields.layer) m_reading.backlogLayer = *fields.layer;
    if (fields.write) m_backlogSettings.write = *fields.write;
    if (fields.includeFont) m_backlogSettings.includeFont = *fields.includeFont;
    if (fields.allowed) m_reading.backlogAllowed = *fields.allowed;
    if (fields.hideLayers) m_backlogSettings.hideLayers = *fields.hideLayers;
    if (fields.parents) m_backlogSettings.parents = *fields.parents;
    // These bytes decoded once already, and a backlog takes all of its
    // pages or none. A save without the backlog leaves the pages as they are.
    if (fields.hasPages) serializer.ReadField(31, Backlog());
}

void CKorvane::DeserializeBacklogFields(CSerializer& serializer) {
    SBacklogSaveFields fields;
    if (!DecodeBacklogFields(serializer, fields)) CommitBacklogFields(fields, serializer);
}

}  // namespace korvane

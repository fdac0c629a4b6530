// CSaveData: the save folder's files and the payloads of the global and system files.
#include "save/save_data.h"

#include <utility>
#include <vector>

#include "save/serializer.h"

namespace korvane {

// The global file holds two fields under their keys; Deserialize reads the same keys back.
void CGlobalSaveData::Serialize(CSerializer& serializer) const {
    serializer.WriteField(kAlreadyReadField, alreadyRead);
    serializer.WriteField(kVariablesField, variables);
}

void CGlobalSaveData::Deserialize(CSerializer& serializer) {
    serializer.ReadField(kAlreadyReadField, alreadyRead);
    serializer.ReadField(kVariablesField, variables);
}

// The system file holds only the variables.
void CSystemSaveData::Serialize(CSerializer& serializer) const { serializer.WriteField(kVariablesField, variables); }

void CSystemSaveData::Deserialize(CSerializer& serializer) { serializer.ReadField(kVariablesField, variables); }

// Container and kind are checked first, then the payload is parsed with the layout its version
// picked; `version` is written only on success.
bool DecodeSaveFile(std::span<const uint8_t> file, ESaveKind kind, ISerializable& root, uint32_t& version,
                    std::string& error) {
    SSaveContents contents;
    if (DecodeSaveContainer(file, contents, error)) return true;
    if (contents.kind != kind) {
        error = std::string("it is a ") + SaveKindName(contents.kind) + " save, not a " + SaveKindName(kind) +
                " save";
        return true;
    }
    CSerializer reader(contents.payload, contents.layout);
    // Deserialize is skipped when the reader failed at construction; the check below then catches
    // a failure from either step.
    if (!reader.Failed()) root.Deserialize(reader);
    if (reader.Failed()) {
        error = "the payload is damaged: " + reader.Error();
        return true;
    }
    version = contents.version;
    return false;
}

CSaveData::CSaveData(SSettings settings) : m_settings(std::move(settings)) {}

// Joins with a backslash; an empty folder gives the bare name, so "saves" and "global.sav" give
// "saves\global.sav".
std::string CSaveData::PathOf(std::string_view name) const {
    std::string path = m_settings.folder;
    if (!path.empty()) path += '\\';
    path += name;
    return path;
}

// Game saves, and any value outside the enumerators, share m_gameHint.
uint32_t& CSaveData::HintFor(ESaveKind kind) {
    switch (kind) {
    case ESaveKind::Global: return m_globalHint;
    case ESaveKind::System: return m_systemHint;
    case ESaveKind::Game: break;
    }
    return m_gameHint;
}

// The const_cast lets the const method reuse HintFor; the hint is only read.
uint32_t CSaveData::CapacityHint(ESaveKind kind) const { return const_cast<CSaveData*>(this)->HintFor(kind); }

bool CSaveData::Write(std::string_view name, ESaveKind kind, const ISerializable& root, std::string& error,
                      ISerializerExtension* extension) {
    // With noSave set, Write reports success without serializing or touching the disk.
    if (m_settings.noSave) return false;
    uint32_t& hint = HintFor(kind);
    // Each kind's hint is the writer's starting capacity, so repeated saves of one kind start near
    // their last size.
    CSerializer writer(ESerialLayout::SaveFile, hint);
    writer.SetExtension(extension);
    root.Serialize(writer);
    std::vector<uint8_t> payload = writer.Finish();
    const std::string path = PathOf(name);
    // Unchanged: the file on disk already holds this payload.
    auto written = kind == ESaveKind::Game ? m_written.end() : m_written.find(name);
    // The write is skipped only when the bytes match and the file still exists, so a deleted file
    // is written again.
    if (!writer.Failed() && written != m_written.end() && written->second == payload &&
        SaveFileExists(path, m_settings.charset)) {
        return false;
    }
    std::string cause;
    if (writer.Failed()) {
        cause = "the payload cannot be written: " + writer.Error();
    } else if (!EncodeSaveContainer(kind, payload, m_fileBuffer, cause)) {
        // Inside a batch, WriteSaveFile reports the folder instead of syncing it, and EndBatch
        // syncs it once.
        const EFolderSync sync = m_batchDepth > 0 ? EFolderSync::Later : EFolderSync::Now;
        std::filesystem::path folder;
        if (!WriteSaveFile(path, m_settings.charset, m_fileBuffer, cause, sync, &folder) && m_batchDepth > 0) {
            m_foldersToSync.insert(folder);
        }
    }
    if (!cause.empty()) {
        error = "cannot save " + std::string(name) + ": " + cause;
        // Forgetting the remembered payload makes the next Write of this name go to disk instead
        // of being skipped.
        if (written != m_written.end()) m_written.erase(written);
        return true;
    }
    // Doubling stops once the hint covers the payload (or would pass 2^31).
    while (hint < payload.size() && hint < (1u << 31)) hint *= 2;
    if (kind != ESaveKind::Game) {
        if (written != m_written.end()) {
            written->second = std::move(payload);
        } else {
            m_written.emplace(std::string(name), std::move(payload));
        }
    }
    return false;
}

// Only the outermost EndBatch syncs, once for each distinct folder collected during the batch.
void CSaveData::EndBatch() {
    if (--m_batchDepth > 0) return;
    for (const std::filesystem::path& folder : m_foldersToSync) SyncFolder(folder);
    m_foldersToSync.clear();
}

ESaveReadResult CSaveData::Read(std::string_view name, ESaveKind kind, ISerializable& root, std::string& error) {
    const std::string path = PathOf(name);
    std::vector<uint8_t> file;
    std::string cause;
    ESaveReadResult result = ReadSaveFile(path, m_settings.charset, file, cause);
    // A missing file returns without setting `error`.
    if (result == ESaveReadResult::Missing) return result;
    uint32_t version = 0;
    // m_loadedVersion changes only when the file was read and decoded.
    if (result == ESaveReadResult::Read && !DecodeSaveFile(file, kind, root, version, cause)) {
        m_loadedVersion = version;
        return result;
    }
    error = "cannot load " + std::string(name) + ": " + cause;
    std::string movedTo;
    // A false return means the file was moved, and `movedTo` names where; with noSave set, the
    // file stays in place.
    if (!m_settings.noSave && !SetDamagedFileAside(path, m_settings.charset, movedTo)) {
        error += "; the file is kept as " + movedTo;
    }
    return ESaveReadResult::Failed;
}

ESaveReadResult CSaveData::ReadContents(std::string_view name, ESaveKind kind, SSaveContents& contents,
                                        std::string& error) {
    std::vector<uint8_t> file;
    std::string cause;
    ESaveReadResult result = ReadSaveFile(PathOf(name), m_settings.charset, file, cause);
    if (result == ESaveReadResult::Missing) return result;
    // Unlike Read, the payload is not parsed and a failed file is never moved aside.
    if (result == ESaveReadResult::Read && !DecodeSaveContainer(file, contents, cause)) {
        // `contents` is already filled here, even when the kind then turns out not to match.
        if (contents.kind == kind) {
            m_loadedVersion = contents.version;
            return result;
        }
        cause = std::string("it is a ") + SaveKindName(contents.kind) + " save, not a " + SaveKindName(kind) + " save";
    }
    error = "cannot load " + std::string(name) + ": " + cause;
    return ESaveReadResult::Failed;
}

}  // namespace korvane

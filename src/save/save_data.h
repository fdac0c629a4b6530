// CSaveData: the save folder's files (game saves, "saveg.dat", "system.dat") and the payloads of the last two.
#pragma once

#include <cstdint>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fs/charset.h"
#include "save/save_container.h"
#include "save/save_file.h"
#include "save/serializable.h"

namespace korvane {

inline constexpr std::string_view kGlobalSaveFile = "saveg.dat";
inline constexpr std::string_view kSystemSaveFile = "system.dat";

// The global file's payload: field 1 the already-read record (a count of
// scenario files, then per file its name and the set of command indexes
// run), field 2 the "g." variables (a count of name/text pairs).
class CGlobalSaveData : public ISerializable {
public:
    static constexpr uint32_t kAlreadyReadField = 1;
    static constexpr uint32_t kVariablesField = 2;

    std::map<std::string, std::set<int32_t>> alreadyRead;
    std::map<std::string, std::string> variables;

    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;
};

// The system file's payload: field 1 the "s." variables (name/text pairs).
class CSystemSaveData : public ISerializable {
public:
    static constexpr uint32_t kVariablesField = 1;

    std::map<std::string, std::string> variables;

    void Serialize(CSerializer& serializer) const override;
    void Deserialize(CSerializer& serializer) override;
};

// Writes and reads the files of the save folder. Every file goes through
// the container (save_container.h) and is replaced as one step, so a
// failed write keeps the previous file. Reads are untrusted: a file is
// decoded completely into an object the caller made for it before anything
// in the running game may change.
class CSaveData {
public:
    struct SSettings {
        std::string folder;  // engine path, no trailing separator; empty: the current folder
        ECharset charset = ECharset::ShiftJis;
        bool noSave = false;  // "ini.NoSave": nothing is ever written; reading works
    };

    // Initial capacity hints of the payload writer per kind of file; each
    // grows by doubling to cover the largest payload written so far.
    static constexpr uint32_t kGameHint = 20480;
    static constexpr uint32_t kGlobalHint = 2048;
    static constexpr uint32_t kSystemHint = 10240;

    explicit CSaveData(SSettings settings);

    bool IsNoSave() const { return m_settings.noSave; }
    // The engine path of `name` in the save folder.
    std::string PathOf(std::string_view name) const;

    // Serializes `root` and writes it as the file `name` of `kind`. Without
    // saving ("ini.NoSave") nothing is written and the result is success.
    // True on failure, with `error` naming the file and the cause; the old
    // file is then untouched and the capacity hint unchanged.
    // `extension` writes the std::any values of the payload (none: null).
    // A global or system file whose payload is the one this object last
    // wrote there, and which is still there, is not written again.
    bool Write(std::string_view name, ESaveKind kind, const ISerializable& root, std::string& error,
               ISerializerExtension* extension = nullptr);

    // While one is open, files are still flushed before they replace the
    // old ones, but the folder entries of the renames are flushed once, when
    // the last batch closes: one save writes up to three files.
    class CFolderSyncBatch {
    public:
        explicit CFolderSyncBatch(CSaveData& data) : m_data(data) { ++m_data.m_batchDepth; }
        ~CFolderSyncBatch() { m_data.EndBatch(); }
        CFolderSyncBatch(const CFolderSyncBatch&) = delete;
        CFolderSyncBatch& operator=(const CFolderSyncBatch&) = delete;

    private:
        CSaveData& m_data;
    };

    // Reads the file `name` and unpacks its container without decoding the
    // payload, which must be of `kind`; the caller decodes it (twice if it
    // likes: the payload stays with it). Unlike Read, a file that fails is
    // left where it is: a game save is only replaced when the player saves
    // into its slot again. On Failed `error` names the file and the cause.
    ESaveReadResult ReadContents(std::string_view name, ESaveKind kind, SSaveContents& contents,
                                 std::string& error);

    // Reads the file `name`, which must be of `kind`, into `root`. Missing
    // is no error. On Failed `error` names the file and the cause, `root`
    // may hold part of the payload and must be dropped; unless saving is
    // off the damaged file is moved aside (see SetDamagedFileAside).
    ESaveReadResult Read(std::string_view name, ESaveKind kind, ISerializable& root, std::string& error);

    uint32_t CapacityHint(ESaveKind kind) const;
    // The version of the last file read successfully; 0 before any.
    uint32_t LoadedVersion() const { return m_loadedVersion; }

private:
    uint32_t& HintFor(ESaveKind kind);
    void EndBatch();

    SSettings m_settings;
    // The last payload written to each global and system file.
    std::map<std::string, std::vector<uint8_t>, std::less<>> m_written;
    // Reused by every write: the file's bytes.
    std::vector<uint8_t> m_fileBuffer;
    int m_batchDepth = 0;
    std::set<std::filesystem::path> m_foldersToSync;
    uint32_t m_gameHint = kGameHint;
    uint32_t m_globalHint = kGlobalHint;
    uint32_t m_systemHint = kSystemHint;
    uint32_t m_loadedVersion = 0;
};

// Unpacks and decodes a whole save file into `root` as CSaveData::Read
// does, without touching the disk; true on failure with `error` set.
bool DecodeSaveFile(std::span<const uint8_t> file, ESaveKind kind, ISerializable& root, uint32_t& version,
                    std::string& error);

}  // namespace korvane

// CSaveData: the global and system files on disk, crash-safe writes, "ini.NoSave" and damaged files.
#include "save/save_data.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "save/serializer.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

// A unique temporary folder, removed with everything in it when the object is destroyed; if
// mkdtemp fails the path is left empty.
class CTempSaveFolder {
public:
    CTempSaveFolder() {
        std::string pattern = (fs::path(testing::TempDir()) / "korvane-save-XXXXXX").string();
        // mkdtemp replaces the trailing XXXXXX in the buffer itself, so pattern then holds the
        // created path.
        m_path = ::mkdtemp(pattern.data()) ? pattern : std::string();
    }
    ~CTempSaveFolder() {
        std::error_code ignored;
        // The error_code overload keeps the destructor from throwing when removal fails.
        fs::remove_all(m_path, ignored);
    }
    const std::string& Path() const { return m_path; }
    std::vector<std::string> Names() const {
        std::vector<std::string> names;
        for (const auto& entry : fs::recursive_directory_iterator(m_path)) {
            // Paths are relative to the folder and, as the expected lists show, use '/' between
            // levels; sorting makes comparisons independent of directory order.
            names.push_back(fs::relative(entry.path(), m_path).string());
        }
        std::sort(names.begin(), names.end());
        return names;
    }
    std::vector<uint8_t> Bytes(const std::string& name) const {
        // A missing file leaves the stream failed, and the iterator pair then yields an empty
        // vector.
        std::ifstream in(fs::path(m_path) / name, std::ios::binary);
        return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    void Put(const std::string& name, const std::vector<uint8_t>& bytes) const {
        // Opening an ofstream truncates an existing file, so Put replaces the whole content.
        std::ofstream out(fs::path(m_path) / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), std::streamsize(bytes.size()));
    }

private:
    std::string m_path;
};

CSaveData MakeSaveData(const std::string& folder, bool noSave = false) {
    // Passes the folder, UTF-8 as the charset and the no-save flag.
    return CSaveData({folder, ECharset::Utf8, noSave});
}

CGlobalSaveData SampleGlobals() {
    CGlobalSaveData data;
    // Includes an empty index set, a negative index and a non-ASCII file name, so the global
    // layout carries signed values, empty containers and UTF-8 text.
    data.alreadyRead = {{"main.iet", {0, 1, 2, 7}}, {"second.iet", {}}, {"第二.iet", {-1, 3}}};
    data.variables = {{"g.visits", "3"}, {"g.name", "アン"}};
    return data;
}

TEST(CSaveData, GlobalAndSystemFilesRoundTrip) {
    CTempSaveFolder folder;
    CSaveData save = MakeSaveData(folder.Path());
    const CGlobalSaveData globals = SampleGlobals();
    CSystemSaveData system;
    system.variables = {{"s.bgmvol", "800"}, {"s.empty", ""}};
    std::string error;
    ASSERT_FALSE(save.Write(kGlobalSaveFile, ESaveKind::Global, globals, error)) << error;
    ASSERT_FALSE(save.Write(kSystemSaveFile, ESaveKind::System, system, error)) << error;
    // Only the two final files remain; no temporary file from the write is left behind.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"saveg.dat", "system.dat"})) << "no temporary file is left";

    CGlobalSaveData readGlobals;
    CSystemSaveData readSystem;
    ASSERT_EQ(save.Read(kGlobalSaveFile, ESaveKind::Global, readGlobals, error), ESaveReadResult::Read) << error;
    ASSERT_EQ(save.Read(kSystemSaveFile, ESaveKind::System, readSystem, error), ESaveReadResult::Read) << error;
    EXPECT_EQ(readGlobals.alreadyRead, globals.alreadyRead);
    EXPECT_EQ(readGlobals.variables, globals.variables);
    EXPECT_EQ(readSystem.variables, system.variables);
    // LoadedVersion reports the container version of the file last read, here the 1002 the encoder
    // writes.
    EXPECT_EQ(save.LoadedVersion(), 1002u);
}

// The global payload read field by field as its layout lays it out, without
// CGlobalSaveData's own reader.
TEST(CSaveData, GlobalPayloadHoldsTheReadRecordThenTheVariables) {
    // The payload is checked field by field at the byte level, so a reader and writer that agree
    // on a wrong layout would still fail here.
    CTempSaveFolder folder;
    CSaveData save = MakeSaveData(folder.Path());
    std::string error;
    ASSERT_FALSE(save.Write(kGlobalSaveFile, ESaveKind::Global, SampleGlobals(), error)) << error;
    SSaveContents contents;
    ASSERT_FALSE(DecodeSaveContainer(folder.Bytes("saveg.dat"), contents, error)) << error;
    ASSERT_EQ(contents.kind, ESaveKind::Global);

    struct SByPosition : ISerializable {
        std::vector<uint32_t> fields;
        uint32_t files = 0;
        std::string firstName;
        uint32_t firstCount = 0;
        std::vector<int32_t> firstIndexes;
        void Serialize(CSerializer&) const override {}
        void Deserialize(CSerializer& s) override {
            // FieldNumbersByPosition lists the field numbers in the order their values appear in
            // the payload, so {1, 2} means the read record comes before the variables.
            fields = s.FieldNumbersByPosition();
            // Stops early if field 1 is absent, so the positional reads below never run against an
            // unknown position.
            if (!s.HasField(1)) return;
            s.ReadField(1, files);  // the record's count comes first
            // Plain Read continues from where field 1's count ended: the first file name, its
            // index count, then that many indexes.
            s.Read(firstName);
            s.Read(firstCount);
            firstIndexes.resize(firstCount);
            for (int32_t& index : firstIndexes) s.Read(index);
        }
    } read;
    // The same layout the container reports for version 1002.
    CSerializer reader(contents.payload, ESerialLayout::SaveFile);
    read.Deserialize(reader);
    ASSERT_FALSE(reader.Failed()) << reader.Error();
    EXPECT_EQ(read.fields, (std::vector<uint32_t>{1, 2}));
    EXPECT_EQ(read.files, 3u);
    EXPECT_EQ(read.firstName, "main.iet");
    EXPECT_EQ(read.firstIndexes, (std::vector<int32_t>{0, 1, 2, 7}));
}

// Starting hints are 20480 for game, 2048 for global and 10240 for system saves; after a write,
// the hint doubles from its current value until it covers the payload.
TEST(CSaveData, CapacityHintDoublesToCoverTheLargestPayload) {
    CTempSaveFolder folder;
    CSaveData save = MakeSaveData(folder.Path());
    EXPECT_EQ(save.CapacityHint(ESaveKind::Game), 20480u);
    EXPECT_EQ(save.CapacityHint(ESaveKind::Global), 2048u);
    EXPECT_EQ(save.CapacityHint(ESaveKind::System), 10240u);

    CSystemSaveData system;
    system.variables = {{"s.long", std::string(5000, 'x')}};
    std::string error;
    ASSERT_FALSE(save.Write(kSystemSaveFile, ESaveKind::System, system, error)) << error;
    EXPECT_EQ(save.CapacityHint(ESaveKind::System), 10240u) << "the payload fits the first hint";

    CGlobalSaveData globals;
    globals.variables = {{"g.long", std::string(5000, 'x')}};
    ASSERT_FALSE(save.Write(kGlobalSaveFile, ESaveKind::Global, globals, error)) << error;
    // A tiny starting capacity measures the payload size independently of the hints being tested.
    CSerializer writer(ESerialLayout::SaveFile, 64);
    globals.Serialize(writer);
    const size_t payloadSize = writer.Finish().size();
    // Placing the payload between 4096 and 8192 bytes means the global hint must double twice,
    // 2048 to 4096 to 8192, and no further.
    ASSERT_GT(payloadSize, 4096u);
    ASSERT_LE(payloadSize, 8192u);
    EXPECT_EQ(save.CapacityHint(ESaveKind::Global), 8192u);
}

TEST(CSaveData, WritingReplacesTheWholeFileAndCreatesFolders) {
    CTempSaveFolder folder;
    // The folder is given with backslashes; the expected names show they become nested folders,
    // created by the write.
    CSaveData save = MakeSaveData(folder.Path() + "\\sub\\deeper");
    CSystemSaveData system;
    system.variables = {{"s.long", std::string(3000, 'y')}, {"s.x", "1"}};
    std::string error;
    ASSERT_FALSE(save.Write(kSystemSaveFile, ESaveKind::System, system, error)) << error;
    system.variables = {{"s.x", "2"}};
    // The second, much shorter payload must replace the whole file; a leftover tail from the
    // 3000-byte write would break the read below.
    ASSERT_FALSE(save.Write(kSystemSaveFile, ESaveKind::System, system, error)) << error;
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"sub", "sub/deeper", "sub/deeper/system.dat"}));
    CSystemSaveData read;
    ASSERT_EQ(save.Read(kSystemSaveFile, ESaveKind::System, read, error), ESaveReadResult::Read) << error;
    EXPECT_EQ(read.variables, system.variables);
}

// The file's identity on disk: a replacement is a new file (a new inode).
ino_t InodeOf(const std::string& path) {
    struct stat info {};
    // stat is zero-initialised and 0 is returned on failure, so callers must check for 0 before
    // comparing inodes.
    return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// A global or system file is only written when its payload changed since
// this object wrote it, or when it is gone; game saves are always written.
TEST(CSaveData, AnUnchangedGlobalFileIsNotWrittenAgain) {
    CTempSaveFolder folder;
    CSaveData save = MakeSaveData(folder.Path());
    const std::string path = folder.Path() + "/saveg.dat";
    CGlobalSaveData globals = SampleGlobals();
    std::string error;
    ASSERT_FALSE(save.Write(kGlobalSaveFile, ESaveKind::Global, globals, error)) << error;
    const ino_t first = InodeOf(path);
    ASSERT_NE(first, 0u);
    ASSERT_FALSE(save.Write(kGlobalSaveFile, ESaveKind::Global, globals, error)) << error;
    EXPECT_EQ(InodeOf(path), first) << "the same payload: the file stays";

    // Adding index 8 changes the payload, so this write must replace the file.
    globals.alreadyRead["main.iet"].insert(8);
    ASSERT_FALSE(save.Write(kGlobalSaveFile, ESaveKind::Global, globals, error)) << error;
    const ino_t changed = InodeOf(path);
    EXPECT_NE(changed, first) << "a changed payload is written";
    CGlobalSaveData read;
    ASSERT_EQ(save.Read(kGlobalSaveFile, ESaveKind::Global, read, error), ESaveReadResult::Read) << error;
    EXPECT_EQ(read.alreadyRead, globals.alreadyRead);

    // The file is removed without the object knowing; the write after it must not be skipped just
    // because the payload matches the last one written.
    fs::remove(path);
    ASSERT_FALSE(save.Write(kGlobalSaveFile, ESaveKind::Global, globals, error)) << error;
    EXPECT_TRUE(fs::exists(path)) << "a file removed since is written again";

    // Another name keeps its own record, and game saves are written each time.
    ASSERT_FALSE(save.Write(kSystemSaveFile, ESaveKind::System, CSystemSaveData(), error)) << error;
    // A lambda lets the first game write run inside an expression that yields its inode; writing
    // the same data again must still give a new inode.
    const ino_t game = [&] {
        EXPECT_FALSE(save.Write("slot.dat", ESaveKind::Game, globals, error)) << error;
        return InodeOf(folder.Path() + "/slot.dat");
    }();
    ASSERT_FALSE(save.Write("slot.dat", ESaveKind::Game, globals, error)) << error;
    EXPECT_NE(InodeOf(folder.Path() + "/slot.dat"), game);
    // Writes inside a batch land as well; the folder is flushed when it closes.
    {
        // The batch is scoped, so closing the block ends it and flushes the folder before the read
        // below.
        CSaveData::CFolderSyncBatch batch(save);
        globals.variables["g.batch"] = "1";
        ASSERT_FALSE(save.Write(kGlobalSaveFile, ESaveKind::Global, globals, error)) << error;
    }
    ASSERT_EQ(save.Read(kGlobalSaveFile, ESaveKind::Global, read, error), ESaveReadResult::Read) << error;
    EXPECT_EQ(read.variables.at("g.batch"), "1");
    // The batch leaves no temporary file next to the three saves.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"saveg.dat", "slot.dat", "system.dat"}));
}

TEST(CSaveData, AFailedWriteReportsTheFileAndLeavesNoTrace) {
    CTempSaveFolder folder;
    // A folder (not empty) stands where the file should go: nothing can replace it.
    fs::create_directories(fs::path(folder.Path()) / "saveg.dat" / "inside");
    CSaveData save = MakeSaveData(folder.Path());
    CGlobalSaveData globals = SampleGlobals();
    // A 40000-byte value makes the payload outgrow the 2048 hint, so an unchanged hint below shows
    // a failed write does not grow it.
    globals.variables["g.long"] = std::string(40000, 'z');
    std::string error;
    EXPECT_TRUE(save.Write(kGlobalSaveFile, ESaveKind::Global, globals, error));
    EXPECT_NE(error.find("cannot save saveg.dat: "), std::string::npos) << error;
    // The non-empty folder is untouched and no temporary file is left next to it.
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"saveg.dat", "saveg.dat/inside"}));
    EXPECT_EQ(save.CapacityHint(ESaveKind::Global), 2048u) << "a failed write leaves the hint";
}

TEST(CSaveData, NoSaveWritesNothingButReads) {
    CTempSaveFolder folder;
    CSystemSaveData system;
    system.variables = {{"s.kept", "1"}};
    std::string error;
    // A separate object with saving enabled writes the baseline file that the no-save object must
    // leave alone.
    ASSERT_FALSE(MakeSaveData(folder.Path()).Write(kSystemSaveFile, ESaveKind::System, system, error)) << error;
    const std::vector<uint8_t> before = folder.Bytes("system.dat");

    CSaveData save = MakeSaveData(folder.Path(), true);
    system.variables = {{"s.kept", "2"}};
    // With no-save set, Write returns false (success) and writes nothing, for system and global
    // files alike.
    EXPECT_FALSE(save.Write(kSystemSaveFile, ESaveKind::System, system, error));
    EXPECT_FALSE(save.Write(kGlobalSaveFile, ESaveKind::Global, SampleGlobals(), error));
    EXPECT_EQ(folder.Names(), (std::vector<std::string>{"system.dat"}));
    EXPECT_EQ(folder.Bytes("system.dat"), before);
    CSystemSaveData read;
    ASSERT_EQ(save.Read(kSystemSaveFile, ESaveKind::System, read, error), ESaveReadResult::Read) << error;
    // Reading still works and returns the baseline value, not the one passed to the skipped write.
    EXPECT_EQ(read.variables.at("s.kept"), "1");
}

TEST(CSaveData, AMissingFileIsNoError) {
    CTempSaveFolder folder;
    CSaveData save = MakeSaveData(folder.Path());
    CGlobalSaveData read;
    std::string error;
    EXPECT_EQ(save.Read(kGlobalSaveFile, ESaveKind::Global, read, error), ESaveReadResult::Missing);
    // A missing file is reported through the result alone; the error text stays empty.
    EXPECT_EQ(error, "");
}

TEST(CSaveData, ADamagedFileFailsNamingItAndIsKeptAside) {
    CTempSaveFolder folder;
    CSaveData writer = MakeSaveData(folder.Path());
    std::string error;
    ASSERT_FALSE(writer.Write(kGlobalSaveFile, ESaveKind::Global, SampleGlobals(), error)) << error;
    const std::vector<uint8_t> good = folder.Bytes("saveg.dat");
    CSystemSaveData system;
    system.variables = {{"s.x", "1"}};
    ASSERT_FALSE(writer.Write(kSystemSaveFile, ESaveKind::System, system, error)) << error;
    const std::vector<uint8_t> systemFile = folder.Bytes("system.dat");

    // A container that is sound around a payload whose table section lies.
    std::vector<uint8_t> lyingPayload = {1, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0x7F};
    std::vector<uint8_t> lyingFile;
    ASSERT_FALSE(EncodeSaveContainer(ESaveKind::Global, lyingPayload, lyingFile, error)) << error;

    struct SCase {
        const char* name;
        std::vector<uint8_t> file;
        const char* cause;
    };
    // Three separate causes: a cut container, a sound file of another kind under the global name,
    // and a sound container whose payload fails to deserialize.
    const SCase cases[] = {
        {"truncated", std::vector<uint8_t>(good.begin(), good.begin() + good.size() / 2), "cut short"},
        {"another kind", systemFile, "it is a system save, not a global save"},
        {"lying payload", lyingFile, "the payload is damaged"},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case rewrites saveg.dat and uses a new CSaveData, so no record of an earlier case
        // carries over.
        folder.Put("saveg.dat", c.file);
        CSaveData save = MakeSaveData(folder.Path());
        CGlobalSaveData read;
        error.clear();
        EXPECT_EQ(save.Read(kGlobalSaveFile, ESaveKind::Global, read, error), ESaveReadResult::Failed);
        // rfind from position 0 checks that the error starts with this prefix.
        EXPECT_EQ(error.rfind("cannot load saveg.dat: ", 0), 0u) << error;
        EXPECT_NE(error.find(c.cause), std::string::npos) << error;
        EXPECT_NE(error.find("saveg.dat.damaged"), std::string::npos) << error;
        // The moved-aside file holds exactly the damaged bytes, and a previous case's .damaged
        // file is replaced.
        EXPECT_EQ(folder.Bytes("saveg.dat.damaged"), c.file);
        EXPECT_FALSE(fs::exists(fs::path(folder.Path()) / "saveg.dat"));
        // A failed read leaves the loaded version at 0.
        EXPECT_EQ(save.LoadedVersion(), 0u);
    }
}

}  // namespace
}  // namespace korvane

// End-to-end tests of korvane-tool pack (create, list, extract), and of cat and the engine on what it packs.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "fs/pack_writer.h"
#include "program_runner.h"

namespace korvane {
namespace {

namespace fs = std::filesystem;

std::string ToolPath() { return KORVANE_TOOL_BINARY; }

// Reads the whole file as bytes. A file that cannot be opened yields an empty string, so a check
// on a missing file fails on the comparison rather than throwing.
std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// Little-endian encoding, least significant byte first: 256 becomes the bytes 00 01 00 00. It is
// used to write the 32-bit word at offset 0x1C of the MZ headers below.
std::string U32(uint32_t value) {
    std::string bytes;
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(char(uint8_t(value >> shift)));
    return bytes;
}

// Runs korvane-tool with the given arguments; the result carries the exit status and both output
// streams.
SProgramResult Tool(const std::vector<std::string>& arguments) { return RunProgram(ToolPath(), arguments); }

// Shift_JIS names: 画像\背景.png, and 表\ソ.txt whose characters both end in
// the byte 0x5C ("\").
const std::string kSjisImage = "\x89\xE6\x91\x9C\\\x94\x77\x8C\x69.png";
const std::string kSjisTable = "\x95\x5C\\\x83\x5C.txt";

// A game folder's files on disk (UTF-8 names) and the archive names a
// Shift_JIS game gives them, in byte order.
struct SSource {
    // Keys are UTF-8 paths with '/', so loops over this map go in the byte order of those UTF-8
    // names.
    std::map<std::string, std::string> files;  // disk path → bytes
    // The expected `pack list` order: backslash separators and the Shift_JIS bytes for the two
    // non-ASCII names. Their high lead bytes place them after every ASCII name.
    std::vector<std::pair<std::string, std::string>> sorted;  // archive name → bytes
};

// Writes each file under src/ and returns both views of it. The set includes an empty file and one
// holding a NUL byte.
SSource WriteSource(const CTempFolder& folder) {
    SSource source;
    // The explicit length 9 keeps the NUL; the C-string constructor alone would stop at "sky".
    source.files = {{"main.iet", "[exit]\n"},
                    {"image/bg/sky.png", std::string("sky\0bytes", 9)},
                    {"画像/背景.png", "background"},
                    {"表/ソ.txt", "table"},
                    {"empty.dat", ""}};
    for (const auto& [path, bytes] : source.files) folder.Write("src/" + path, bytes);
    source.sorted = {{"empty.dat", ""},
                     {"image\\bg\\sky.png", std::string("sky\0bytes", 9)},
                     {"main.iet", "[exit]\n"},
                     {kSjisImage, "background"},
                     {kSjisTable, "table"}};
    return source;
}

// One line of `pack list` output: name, byte offset in the archive, byte size.
struct SListed {
    std::string name;
    uint32_t offset;
    uint32_t size;
};

// Splits each line at its first two tabs, so "a.txt\t40\t4" gives {a.txt, 40, 4}; the name is
// everything before the first tab.
std::vector<SListed> ParseList(const std::string& out) {
    std::vector<SListed> listed;
    std::istringstream lines(out);
    for (std::string line; std::getline(lines, line);) {
        size_t tab1 = line.find('\t');
        size_t tab2 = line.find('\t', tab1 + 1);
        // Any malformed line empties the whole result, so the caller's size assertion fails
        // instead of checking a partial list.
        if (tab1 == std::string::npos || tab2 == std::string::npos) return {};
        listed.push_back({line.substr(0, tab1), uint32_t(std::stoul(line.substr(tab1 + 1, tab2 - tab1 - 1))),
                          uint32_t(std::stoul(line.substr(tab2 + 1)))});
    }
    return listed;
}

TEST(KorvaneToolPack, EveryVersionIsReadBackThroughCatAndList) {
    CTempFolder folder;
    SSource source = WriteSource(folder);
    const std::string game = folder.Path() + "/game";
    // Versions 0 through 9 are all accepted by create. The same game/root.pfs is overwritten on
    // each pass, so cat always sees the current version.
    for (int version = 0; version <= 9; ++version) {
        // Tags every failure inside this pass with its version number.
        SCOPED_TRACE("version " + std::to_string(version));
        SProgramResult create =
            Tool({"pack", "create", "--version", std::to_string(version), game + "/root.pfs", folder.Path() + "/src"});
        ASSERT_EQ(create.exitStatus, 0) << create.err;

        SProgramResult list = Tool({"pack", "list", game + "/root.pfs"});
        ASSERT_EQ(list.exitStatus, 0) << list.err;
        std::vector<SListed> listed = ParseList(list.out);
        ASSERT_EQ(listed.size(), source.sorted.size()) << list.out;
        // The raw archive lets each listed offset and size be checked against the real bytes.
        const std::string archive = ReadFile(game + "/root.pfs");
        // These four versions do not store entry bytes plainly, so only the bounds are checked for
        // them, while cat below still has to return the original bytes.
        const bool scrambled = version == 4 || version == 5 || version == 8 || version == 9;
        for (size_t i = 0; i < listed.size(); ++i) {
            EXPECT_EQ(listed[i].name, source.sorted[i].first) << "sorted by name bytes";
            EXPECT_EQ(listed[i].size, source.sorted[i].second.size()) << listed[i].name;
            // Widened to 64 bits so an offset near the 32-bit limit plus a size cannot wrap and
            // pass the bound.
            ASSERT_LE(uint64_t(listed[i].offset) + listed[i].size, archive.size());
            if (!scrambled) {
                EXPECT_EQ(archive.substr(listed[i].offset, listed[i].size), source.sorted[i].second);
            }
        }

        // No system.ini: a Shift_JIS game; cat takes UTF-8 names. Every
        // file for two versions, the trickiest names for the rest.
        for (const auto& [path, bytes] : source.files) {
            // Versions 0 and 9 read every file. The rest read only the nested ASCII path and the
            // name whose characters end in 0x5C.
            if (version != 0 && version != 9 && path != "表/ソ.txt" && path != "image/bg/sky.png") continue;
            std::string name = path;
            // cat takes archive-style backslash names written in UTF-8; the tool has to map them
            // to the stored Shift_JIS bytes.
            std::replace(name.begin(), name.end(), '/', '\\');
            SProgramResult cat = Tool({"cat", "--game", game, name});
            EXPECT_EQ(cat.exitStatus, 0) << name << ": " << cat.err;
            EXPECT_EQ(cat.out, bytes) << name;
        }
    }
    // A name absent from the archive makes cat exit with 1.
    EXPECT_EQ(Tool({"cat", "--game", game, "image/bg/none.png"}).exitStatus, 1);
}

TEST(KorvaneToolPack, AUtf8GameKeepsUtf8Names) {
    CTempFolder folder;
    // The charset value is lower case here, while the other tests use UTF-8.
    folder.Write("src/system.ini", "[WINDOWS]\nCHARSET=utf-8\n");
    folder.Write("src/画像/背景.png", "background");
    const std::string game = folder.Path() + "/game";
    ASSERT_EQ(Tool({"pack", "create", game + "/root.pfs", folder.Path() + "/src"}).exitStatus, 0);
    SProgramResult list = Tool({"pack", "list", game + "/root.pfs"});
    // system.ini sorts first because every byte of the UTF-8 name below is above ASCII.
    EXPECT_EQ(list.out.substr(0, list.out.find('\t')), "system.ini");
    // The leading newline makes the name match at the start of a line, stored as UTF-8 bytes with
    // a backslash.
    EXPECT_NE(list.out.find("\n画像\\背景.png\t"), std::string::npos) << list.out;
    // The configuration inside the pack makes the game UTF-8.
    SProgramResult cat = Tool({"cat", "--game", game, "画像/背景.png"});
    EXPECT_EQ(cat.exitStatus, 0) << cat.err;
    EXPECT_EQ(cat.out, "background");
}

// Packs src after three kinds of executable and reads it back with cat. Win executables are 256
// bytes starting "MZ", and the ELF one is 300 bytes. One MZ copy has 0 at offset 0x1C and the
// other has its own size there. A shell script has neither header and must be refused.
TEST(KorvaneToolPack, AppendsToExecutablesAsTheEngineFindsThem) {
    CTempFolder folder;
    folder.Write("src/main.iet", "boot");
    folder.Write("src/image/a.png", "picture");
    std::string mz = "MZ";
    mz.resize(256, '\x01');
    mz.replace(0x1C, 4, U32(0));
    folder.Write("win.exe", mz);
    std::string mzWithBase = mz;
    // The word at 0x1C holds 256, the executable's length, which is where the appended archive
    // begins.
    mzWithBase.replace(0x1C, 4, U32(uint32_t(mz.size())));
    folder.Write("winbase.exe", mzWithBase);
    std::string elf = "\x7F" "ELF";
    elf.resize(300, '\x02');
    folder.Write("linux", elf);
    folder.Write("script.sh", "#!/bin/sh\necho hello\n");

    struct SCase {
        const char* exe;
        const char* version;
        bool dropTrailer;  // then only the header word gives the base
    };
    const SCase cases[] = {
        {"win.exe", "0", false}, {"winbase.exe", "0", true}, {"win.exe", "8", false},
        {"winbase.exe", "5", true}, {"linux", "0", false}, {"linux", "9", false},
    };
    for (const SCase& c : cases) {
        std::string what = std::string(c.exe) + " version " + c.version;
        // Each case writes the same game.bin, replacing the previous case's output.
        std::string out = folder.Path() + "/game.bin";
        SProgramResult create = Tool({"pack", "create", "--version", c.version, "--append-to",
                                      folder.Path() + "/" + c.exe, out, folder.Path() + "/src"});
        ASSERT_EQ(create.exitStatus, 0) << what << ": " << create.err;
        std::string bytes = ReadFile(out);
        std::string exe = ReadFile(folder.Path() + "/" + c.exe);
        // The output must begin with the executable's bytes unchanged.
        EXPECT_EQ(bytes.substr(0, exe.size()), exe) << what;
        if (c.dropTrailer) {
            // Removes the last four bytes of the output, so cat has to find the archive from the
            // header word (256) alone.
            bytes.resize(bytes.size() - 4);
            folder.Write("game.bin", bytes);
        }
        // The game is given as the combined file itself, not a folder.
        SProgramResult cat = Tool({"cat", "--game", out, "image\\a.png"});
        EXPECT_EQ(cat.exitStatus, 0) << what << ": " << cat.err;
        EXPECT_EQ(cat.out, "picture") << what;
    }

    // The copy runs like the executable it was made from.
    fs::permissions(folder.Path() + "/linux", fs::perms(0750), fs::perm_options::replace);
    ASSERT_EQ(Tool({"pack", "create", "--append-to", folder.Path() + "/linux", folder.Path() + "/run.bin",
                    folder.Path() + "/src"})
                  .exitStatus,
              0);
    EXPECT_EQ(fs::status(folder.Path() + "/run.bin").permissions(), fs::perms(0750));

    // script.sh starts with "#!", which is neither header, so create must fail.
    SProgramResult refused = Tool({"pack", "create", "--append-to", folder.Path() + "/script.sh",
                                   folder.Path() + "/bad.bin", folder.Path() + "/src"});
    EXPECT_EQ(refused.exitStatus, 1);
    EXPECT_NE(refused.err.find("no MZ or ELF header"), std::string::npos) << refused.err;
    // After the failure neither the output nor its .partial file may remain.
    EXPECT_FALSE(fs::exists(folder.Path() + "/bad.bin"));
    EXPECT_FALSE(fs::exists(folder.Path() + "/bad.bin.partial"));
}

// Builds a base archive and two numbered patches, 007 at version 4 and 012 at version 9. cat and
// list must show one merged view.
TEST(KorvaneToolPack, PatchesAreMergedForListAndCat) {
    CTempFolder folder;
    folder.Write("base/a.txt", "base a");
    folder.Write("base/b.txt", "base b");
    folder.Write("p7/a.txt", "patch 7 a");
    folder.Write("p12/a.txt", "patch 12 a, longer");
    folder.Write("p12/new.txt", "new");
    const std::string game = folder.Path() + "/game";
    ASSERT_EQ(Tool({"pack", "create", game + "/root.pfs", folder.Path() + "/base"}).exitStatus, 0);
    ASSERT_EQ(Tool({"pack", "create", "--version", "4", game + "/root.pfs.007", folder.Path() + "/p7"}).exitStatus, 0);
    ASSERT_EQ(Tool({"pack", "create", "--version", "9", game + "/root.pfs.012", folder.Path() + "/p12"}).exitStatus, 0);

    // a.txt exists in all three archives; the one in patch 012, the highest number, is the one
    // read.
    EXPECT_EQ(Tool({"cat", "--game", game, "a.txt"}).out, "patch 12 a, longer");
    EXPECT_EQ(Tool({"cat", "--game", game, "b.txt"}).out, "base b");
    EXPECT_EQ(Tool({"cat", "--game", game, "new.txt"}).out, "new");
    std::vector<SListed> listed = ParseList(Tool({"pack", "list", game + "/root.pfs"}).out);
    ASSERT_EQ(listed.size(), 3u);
    EXPECT_EQ(listed[0].name, "a.txt");
    // 18 is the length of "patch 12 a, longer", the patch-012 copy, not the base one.
    EXPECT_EQ(listed[0].size, 18u);
    EXPECT_EQ(listed[2].name, "new.txt");
}

// Extracts one plain version (0) and two scrambled ones (5 and 9). Every file must come back under
// its UTF-8 path with the original bytes.
TEST(KorvaneToolPack, ExtractWritesEveryEntryDescrambled) {
    CTempFolder folder;
    SSource source = WriteSource(folder);
    for (const char* version : {"0", "5", "9"}) {
        const std::string archive = folder.Path() + "/game.pfs";
        // Each version gets its own output folder, so the count below sees only that run's files.
        const std::string out = folder.Path() + "/out" + version;
        ASSERT_EQ(Tool({"pack", "create", "--version", version, archive, folder.Path() + "/src"}).exitStatus, 0);
        SProgramResult extract = Tool({"pack", "extract", archive, out});
        ASSERT_EQ(extract.exitStatus, 0) << extract.err;
        size_t count = 0;
        // Counting only regular files proves nothing beyond the five sources was written.
        for (const auto& entry : fs::recursive_directory_iterator(out)) count += entry.is_regular_file() ? 1 : 0;
        EXPECT_EQ(count, source.files.size()) << version;
        for (const auto& [path, bytes] : source.files) {
            EXPECT_EQ(ReadFile(out + "/" + path), bytes) << version << " " << path;
        }
    }
}

// Builds an archive whose names try to escape the extraction folder by ".." segments, a leading
// backslash or slash, or a drive prefix. Each must be refused while the others are written.
TEST(KorvaneToolPack, ExtractRefusesNamesThatLeaveTheFolder) {
    CTempFolder folder;
    std::string archive;
    std::string error;
    ASSERT_FALSE(BuildPack({{"..\\evil.txt", "evil"},
                            {"ok\\fine.txt", "fine"},
                            {"\\abs.txt", "abs"},
                            {"/rooted.txt", "rooted"},
                            {"C:\\drive.txt", "drive"},
                            {"ok\\..\\..\\up.txt", "up"},
                            {"ok/./also.txt", "also"}},
                           8, 0, &archive, &error))
        << error;
    folder.Write("bad.pfs", archive);
    const std::string out = folder.Path() + "/out/deeper";
    SProgramResult extract = Tool({"pack", "extract", folder.Path() + "/bad.pfs", out});
    EXPECT_EQ(extract.exitStatus, 1);
    // "ok/./also.txt" is not in this list because it stays inside the folder and is extracted.
    for (const char* name : {"..\\evil.txt", "\\abs.txt", "/rooted.txt", "C:\\drive.txt", "ok\\..\\..\\up.txt"}) {
        EXPECT_NE(extract.err.find(std::string("refused ") + name + ":"), std::string::npos) << name << "\n"
                                                                                            << extract.err;
    }
    EXPECT_EQ(ReadFile(out + "/ok/fine.txt"), "fine") << "the rest is still extracted";
    EXPECT_EQ(ReadFile(out + "/ok/also.txt"), "also");
    size_t count = 0;
    // Counts across the whole temp folder: bad.pfs, fine.txt and also.txt make 3.
    for (const auto& entry : fs::recursive_directory_iterator(folder.Path())) count += entry.is_regular_file() ? 1 : 0;
    EXPECT_EQ(count, 3u) << "bad.pfs and the two good entries, nothing else anywhere";
}

TEST(KorvaneToolPack, BadArchivesFailWithAMessage) {
    CTempFolder folder;
    folder.Write("src/a.txt", "aaaa");
    ASSERT_EQ(Tool({"pack", "create", folder.Path() + "/good.pfs", folder.Path() + "/src"}).exitStatus, 0);
    std::string good = ReadFile(folder.Path() + "/good.pfs");
    folder.Write("notpack.pfs", "just text");
    // Only the first 20 bytes of a valid archive remain.
    folder.Write("cut.pfs", good.substr(0, 20));
    // Dropping the final byte leaves the single entry's data one byte past the end.
    folder.Write("shortdata.pfs", good.substr(0, good.size() - 1));
    struct SCase {
        const char* file;
        const char* message;
    };
    const SCase cases[] = {
        {"missing.pfs", "missing.pfs: cannot open"},
        {"notpack.pfs", "not a valid archive: no archive header"},
        {"cut.pfs", "not a valid archive: an index of"},
    };
    for (const SCase& c : cases) {
        for (const char* subcommand : {"list", "extract"}) {
            std::vector<std::string> arguments = {"pack", subcommand, folder.Path() + "/" + c.file};
            // extract needs an output folder as a second argument, and list takes none.
            if (std::string(subcommand) == "extract") arguments.push_back(folder.Path() + "/out");
            SProgramResult result = Tool(arguments);
            EXPECT_EQ(result.exitStatus, 1) << c.file << " " << subcommand;
            EXPECT_NE(result.err.find(c.message), std::string::npos) << c.file << " " << subcommand << ": " << result.err;
        }
    }
    // Entries whose bytes lie outside the file are left out, and the run fails.
    SProgramResult partial = Tool({"pack", "list", folder.Path() + "/shortdata.pfs"});
    EXPECT_EQ(partial.exitStatus, 1);
    // The only entry is left out, so nothing is listed.
    EXPECT_EQ(partial.out, "");
    EXPECT_NE(partial.err.find("1 entries lie outside the file"), std::string::npos) << partial.err;
    SProgramResult extracted = Tool({"pack", "extract", folder.Path() + "/shortdata.pfs", folder.Path() + "/short"});
    EXPECT_EQ(extracted.exitStatus, 1);
    EXPECT_NE(extracted.err.find("1 entries lie outside the file"), std::string::npos) << extracted.err;
    // The output folder must exist, or is_empty throws, and it must hold nothing.
    EXPECT_TRUE(fs::is_empty(folder.Path() + "/short"));
}

TEST(KorvaneToolPack, SomeEntriesOutsideTheFileFailListAndExtractButTheRestAreWritten) {
    CTempFolder folder;
    folder.Write("src/a.txt", "aaaa");
    folder.Write("src/z.txt", "zzzz");
    ASSERT_EQ(Tool({"pack", "create", "--version", "0", folder.Path() + "/two.pfs", folder.Path() + "/src"}).exitStatus,
              0);
    // Version 0 keeps the data after the records, z.txt last: cut into it.
    std::string bytes = ReadFile(folder.Path() + "/two.pfs");
    // Cutting two bytes shortens only z.txt's data, which comes last in version 0, and leaves
    // a.txt whole.
    folder.Write("two.pfs", bytes.substr(0, bytes.size() - 2));
    SProgramResult list = Tool({"pack", "list", folder.Path() + "/two.pfs"});
    EXPECT_EQ(list.exitStatus, 1);
    ASSERT_EQ(ParseList(list.out).size(), 1u) << list.out;
    EXPECT_EQ(ParseList(list.out)[0].name, "a.txt");
    SProgramResult extract = Tool({"pack", "extract", folder.Path() + "/two.pfs", folder.Path() + "/out"});
    EXPECT_EQ(extract.exitStatus, 1);
    EXPECT_EQ(ReadFile(folder.Path() + "/out/a.txt"), "aaaa");
    EXPECT_FALSE(fs::exists(folder.Path() + "/out/z.txt"));
}

TEST(KorvaneToolPack, CreateStoresNoFileFromOutsideTheFolderThroughALink) {
    CTempFolder folder;
    folder.Write("secret.txt", "secret");
    folder.Write("src/a.txt", "aaaa");
    folder.Write("src/sub/b.txt", "bbbb");
    // A link whose target lies inside src is allowed.
    fs::create_symlink(folder.Path() + "/src/sub/b.txt", folder.Path() + "/src/inner.txt");
    // A link inside is stored as the file it leads to.
    SProgramResult inside = Tool({"pack", "create", folder.Path() + "/in.pfs", folder.Path() + "/src"});
    ASSERT_EQ(inside.exitStatus, 0) << inside.err;
    // cat is given the archive path directly instead of a folder.
    EXPECT_EQ(Tool({"cat", "--game", folder.Path() + "/in.pfs", "inner.txt"}).out, "bbbb");

    struct SCase {
        const char* what;
        std::string target;
    } cases[] = {
        {"a file outside", folder.Path() + "/secret.txt"},
        {"a folder outside", folder.Path()},
        {"nothing", folder.Path() + "/missing.txt"},
        {"a way out and back", folder.Path() + "/src/../secret.txt"},
    };
    // Each case is a link out of src: a file, the folder holding src, a missing target, and a path
    // that leaves src and comes back to a file outside.
    for (const SCase& c : cases) {
        // Clears the previous case's link; remove does not throw when nothing is there.
        fs::remove(folder.Path() + "/src/link");
        fs::create_symlink(c.target, folder.Path() + "/src/link");
        SProgramResult create = Tool({"pack", "create", folder.Path() + "/out.pfs", folder.Path() + "/src"});
        EXPECT_EQ(create.exitStatus, 1) << c.what;
        EXPECT_NE(create.err.find("src/link: a symbolic link to something that is not a file inside the folder"),
                  std::string::npos)
            << c.what << ": " << create.err;
        // A refused link means no archive at all, not one without the link.
        EXPECT_FALSE(fs::exists(folder.Path() + "/out.pfs")) << c.what;
    }
}

TEST(KorvaneToolPack, ExtractReplacesAHardLinkedFileInsteadOfWritingThroughIt) {
    CTempFolder folder;
    folder.Write("src/a.txt", "from the archive");
    folder.Write("elsewhere.txt", "keep me");
    ASSERT_EQ(Tool({"pack", "create", folder.Path() + "/a.pfs", folder.Path() + "/src"}).exitStatus, 0);
    fs::create_directories(folder.Path() + "/out");
    // out/a.txt and elsewhere.txt are one file under two names, so writing into out/a.txt in place
    // would change elsewhere.txt too.
    fs::create_hard_link(folder.Path() + "/elsewhere.txt", folder.Path() + "/out/a.txt");
    SProgramResult extract = Tool({"pack", "extract", folder.Path() + "/a.pfs", folder.Path() + "/out"});
    EXPECT_EQ(extract.exitStatus, 0) << extract.err;
    EXPECT_EQ(ReadFile(folder.Path() + "/out/a.txt"), "from the archive");
    EXPECT_EQ(ReadFile(folder.Path() + "/elsewhere.txt"), "keep me");
    EXPECT_FALSE(fs::exists(folder.Path() + "/out/a.txt.partial"));
}

TEST(KorvaneToolPack, HelpAndBadArguments) {
    CTempFolder folder;
    folder.Write("file.txt", "x");
    struct SCase {
        std::vector<std::string> arguments;
        int status;
    } cases[] = {
        {{"pack", "--help"}, 0},
        {{"pack"}, 2},
        {{"pack", "frob"}, 2},
        {{"pack", "create"}, 2},
        {{"pack", "create", "out.pfs"}, 2},
        {{"pack", "create", "--version", "10", "o", "d"}, 2},
        {{"pack", "create", "--version"}, 2},
        {{"pack", "create", "--charset", "latin1", "o", "d"}, 2},
        {{"pack", "create", "--bogus", "o", "d"}, 2},
        {{"pack", "create", folder.Path() + "/o.pfs", folder.Path() + "/file.txt"}, 1},
        {{"pack", "list"}, 2},
        {{"pack", "list", "a", "b"}, 2},
        {{"pack", "extract", "a"}, 2},
        {{"pack", "extract", "--charset"}, 2},
    };
    // Status 0 and 2 must print usage, on stdout for --help and on stderr for misuse. Status 1 is
    // the one run-time failure, a plain file given where a source folder is expected.
    for (const SCase& c : cases) {
        SProgramResult result = Tool(c.arguments);
        std::string shown;
        for (const std::string& argument : c.arguments) shown += argument + " ";
        EXPECT_EQ(result.exitStatus, c.status) << shown << result.err;
        if (c.status != 1) {
            const std::string& usage = c.status == 2 ? result.err : result.out;
            EXPECT_NE(usage.find("usage: korvane-tool pack"), std::string::npos) << shown;
        } else {
            EXPECT_NE(result.err.find("not a folder"), std::string::npos) << shown << result.err;
        }
    }
}

// The README's walk-through: pack a game folder, then start the engine on the pack.
TEST(KorvaneToolPack, TheEngineStartsAGamePackedIntoOneArchive) {
    CTempFolder folder;
    // BOOT names the start script, and SAVEPATH is checked below to resolve next to the pack.
    folder.Write("src/system.ini",
                 "[WINDOWS]\nCHARSET=UTF-8\nBOOT=start.iet\nSAVEPATH=saves\nDEBUG_MODE=1\nDEBUG_LEVEL=3\n");
    folder.Write("src/start.iet", "[debugprint data=\"packed game booted\"]\n[exit]\n");
    const std::string pack = folder.Path() + "/dist/mygame.pfs";
    ASSERT_EQ(Tool({"pack", "create", pack, folder.Path() + "/src"}).exitStatus, 0);
    // The engine is started on the .pfs file itself.
    SProgramResult run = RunProgram(KORVANE_BINARY, {pack, "--headless"});
    EXPECT_EQ(run.exitStatus, 0) << run.err;
    // Both streams are searched, because the check does not depend on which one receives the debug
    // line.
    EXPECT_NE((run.out + run.err).find("packed game booted"), std::string::npos) << run.out << run.err;
    EXPECT_TRUE(fs::is_directory(folder.Path() + "/dist/saves")) << "the pack's folder is the game folder";
}

}  // namespace
}  // namespace korvane

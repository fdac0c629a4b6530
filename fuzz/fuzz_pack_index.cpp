// Fuzz target: reads the input as a pack archive (any version, appended or
// not) from memory through the reader LoadIndex uses, then reads every entry
// descrambled. Whatever loads must lie inside the input and, written again
// in the same version, read back to the same entries. Built with
// -DKORVANE_PACK_INDEX_SEED_GENERATOR it instead writes the seed corpus into
// the folder given as its argument.
#include <cstdint>
#include <cstdlib>
#include <map>
#include <span>
#include <string>
#include <vector>

#include "fs/pack_index.h"
#include "fs/pack_scramble.h"
#include "fs/pack_writer.h"

namespace korvane {
namespace {

// Entries may overlap, so their total can exceed the input many times over;
// the rewrite check is skipped beyond this.
constexpr uint64_t kMaxRewriteBytes = 1 << 20;

std::map<std::string, std::string> ReadEntries(std::span<const uint8_t> input, bool* failed, int* version) {
    CMemoryPackSource source(input);
    CPackFile::CPackFileInfo archive;
    SPackIndexNotes notes;
    std::map<std::string, std::string> entries;
    *failed = ReadPackIndex(source, "fuzz.pfs", archive, &notes);
    *version = notes.version;
    if (*failed) return entries;
    if (archive.m_entries.size() > input.size()) std::abort();
    uint64_t total = 0;
    for (const auto& [name, info] : archive.m_entries) {
        if (uint64_t(info.m_offset) + info.m_size > input.size() || info.m_archivePath != "fuzz.pfs") std::abort();
        total += info.m_size;
        if (total > kMaxRewriteBytes) {
            entries.clear();
            *version = -1;  // too large to rewrite; the bounds were checked
            return entries;
        }
        std::vector<uint8_t> bytes(input.begin() + info.m_offset, input.begin() + info.m_offset + info.m_size);
        if (archive.m_scrambled) XorWithKey(bytes, archive.m_key, 0);
        entries.emplace(name, std::string(bytes.begin(), bytes.end()));
    }
    return entries;
}

void CheckInput(std::span<const uint8_t> input) {
    bool failed = false;
    int version = -1;
    std::map<std::string, std::string> entries = ReadEntries(input, &failed, &version);
    if (failed || version < 0) return;
    std::vector<SPackWriterEntry> list;
    for (const auto& [name, bytes] : entries) list.push_back({name, bytes});
    std::string rewritten;
    std::string error;
    // Version 0 cannot store a name that fills its whole 260-byte field.
    if (BuildPack(list, version, 0, &rewritten, &error)) return;
    bool again = false;
    int againVersion = -1;
    std::span<const uint8_t> bytes(reinterpret_cast<const uint8_t*>(rewritten.data()), rewritten.size());
    if (ReadEntries(bytes, &again, &againVersion) != entries || again || againVersion != version) std::abort();
}

}  // namespace
}  // namespace korvane

#ifndef KORVANE_PACK_INDEX_SEED_GENERATOR

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    korvane::CheckInput(std::span<const uint8_t>(data, size));
    return 0;
}

#else

#include <fstream>

namespace korvane {
namespace {

void Save(const std::string& folder, const std::string& name, const std::string& bytes) {
    CheckInput(std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
    std::ofstream(folder + "/" + name, std::ios::binary) << bytes;
}

std::string Archive(const std::vector<SPackWriterEntry>& entries, int version) {
    std::string bytes;
    std::string error;
    if (BuildPack(entries, version, 0, &bytes, &error)) std::abort();
    return bytes;
}

void GenerateSeeds(const std::string& folder) {
    const std::vector<SPackWriterEntry> entries = {
        {"main.iet", "*start\n[l]hello\n"},
        {"image\\\x94\x77\x8C\x69.png", "\x89PNG\r\n"},
        {"empty", ""},
    };
    for (int version = 0; version <= 9; ++version) {
        Save(folder, "v" + std::to_string(version), Archive(entries, version));
        Save(folder, "v" + std::to_string(version) + "_empty", Archive({}, version));
    }
    std::string exe = "MZ";
    exe.resize(64, '\0');
    std::string appended;
    std::string error;
    if (BuildAppendedPack(exe, entries, 0, &appended, &error)) std::abort();
    Save(folder, "appended_v0_trailer", appended);
    if (BuildAppendedPack(exe, entries, 9, &appended, &error)) std::abort();
    Save(folder, "appended_v9_trailer", appended);
    std::string header = exe;
    header[0x1C] = char(exe.size());
    std::string archive;
    if (BuildPack(entries, 0, exe.size(), &archive, &error)) std::abort();
    Save(folder, "appended_v0_header", header + archive);
    std::string elf = "\x7F" "ELF";
    elf.resize(64, '\0');
    if (BuildAppendedPack(elf, entries, 8, &appended, &error)) std::abort();
    Save(folder, "appended_v8_elf", appended);

    Save(folder, "junk_empty", "");
    Save(folder, "junk_header_only", "pf8");
    Save(folder, "junk_huge_length", std::string("pf6\xFF\xFF\xFF\x7F", 7));
    Save(folder, "junk_huge_count_v0", std::string("pf0\xFF\xFF\xFF\xFF", 7) + std::string(268, 'x'));
    Save(folder, "junk_mz_short", "MZ\x90\x00");
    std::string cut = Archive(entries, 7);
    Save(folder, "junk_v7_cut_index", cut.substr(0, cut.size() / 2));
}

}  // namespace
}  // namespace korvane

int main(int argc, char** argv) {
    if (argc != 2) return 1;
    korvane::GenerateSeeds(argv[1]);
    return 0;
}

#endif

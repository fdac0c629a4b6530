// var functions on files: file_exists, file_exist, file_update_time, file_crc.
#include <zlib.h>

#include <cstdio>
#include <ctime>
#include <string>
#include <vector>

#include "engine/vars/date_format.h"
#include "engine/vars/var_call.h"
#include "fs/confined_path.h"
#include "fs/file.h"
#include "fs/file_write.h"
#include "fs/korvane_pack_file.h"

namespace korvane {

namespace {

// `file` below the save folder; false when the name leaves it (an absolute
// path elsewhere, `..` above it), which these probes answer as "no file".
bool InSaveFolder(CVarCall& call, std::string_view file, std::string* path) {
    // Only a refusal of None counts. The resolved path is the save folder text joined with the
    // cleaned-up names, so "a/../b.sav" becomes the save folder plus "b.sav".
    return ResolveInsideFolder(file, call.Host().SaveDataPath(), call.Store().GetCharset(), path) ==
           EPathRefusal::None;
}

// With "save", the name is checked as a plain file under the save folder; otherwise it is opened
// through the pack file reader. Open answers true on failure here, so a refused path or a failed
// open stores 0, and success stores 1.
void FileExists(CVarCall& call) {
    std::string_view file = call.Text("file");
    bool missing = false;
    if (call.IsSet("save")) {
        std::string path;
        CFile plain;
        missing = !InSaveFolder(call, file, &path) || plain.Open(path);
    } else {
        CKorvanePackFile game;
        missing = game.Open(file);
    }
    call.Store().SetInt(call.Name(), missing ? 0 : 1);
}

void FileUpdateTime(CVarCall& call) {
    std::string path;
    CFile plain;
    std::tm written{};
    // The order matters: the path must be resolved before it is opened, and the time is read only
    // after the open succeeded. A zero from GetModifiedTime also counts as failure, and any
    // failure stores the "noexist" text.
    if (!InSaveFolder(call, call.Text("file"), &path) || plain.Open(path) || GetModifiedTime(path, plain.GetCharset(), &written) == 0) {
        call.Store().SetString(call.Name(), call.Text("noexist"));
        return;
    }
    std::string_view pattern = call.TextOr("format", kDefaultDateFormat);
    call.Store().SetString(call.Name(), FormatDate(pattern, written, call.Store().GetCharset()));
}

// Files are read in blocks of this size.
constexpr size_t kCrcBlockBytes = 1 << 20;

// Only the pack file reader is used. Blocks are folded into a zlib CRC-32 until Read returns 0,
// and an unopenable file stores an empty string. The hex has no leading zeros: 0x00ABCDEF gives
// "abcdef", "ABCDEF" with caps and "0xabcdef" with zerox.
void FileCrc(CVarCall& call) {
    CKorvanePackFile file;
    if (file.Open(call.Text("file"))) {
        call.Store().SetString(call.Name(), "");
        return;
    }
    std::vector<unsigned char> block(kCrcBlockBytes);
    uLong crc = crc32(0L, Z_NULL, 0);
    for (size_t count; (count = file.Read(block.data(), block.size())) > 0;) crc = crc32_z(crc, block.data(), count);
    char digits[16];
    std::snprintf(digits, sizeof(digits), call.IsSet("caps") ? "%lX" : "%lx", static_cast<unsigned long>(crc));
    std::string text = call.IsSet("zerox") ? "0x" : "";
    call.Store().SetString(call.Name(), text + digits);
}

constexpr SVarFunction kFunctions[] = {
    {"file_exists", FileExists},
    {"file_exist", FileExists},
    {"file_update_time", FileUpdateTime},
    {"file_crc", FileCrc},
};

}  // namespace

std::span<const SVarFunction> VarFileFunctions() { return kFunctions; }

}  // namespace korvane

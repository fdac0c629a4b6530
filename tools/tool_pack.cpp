// korvane-tool pack create|list|extract: builds, lists and unpacks pack archives.
#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <memory>
#include <string>
#include <system_error>
#include <vector>

#include "fs/charset.h"
#include "fs/encoding.h"
#include "fs/confined_path.h"
#include "fs/file.h"
#include "fs/file_write.h"
#include "fs/ini.h"
#include "fs/pack_file.h"
#include "fs/pack_index.h"
#include "fs/pack_writer.h"
#include "platform/replace_file.h"
#include "tool_command.h"

namespace korvane {

namespace {

namespace fsys = std::filesystem;

constexpr int kDefaultVersion = 8;  // save-file index layout, scrambled data

int Failure(const std::string& subcommand, const std::string& message) {
    std::fprintf(stderr, "korvane-tool pack %s: %s\n", subcommand.c_str(), message.c_str());
    return kToolFailed;
}

bool ReadWholeFile(const fsys::path& path, std::string* bytes) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    // One block read: an engine executable to append to is tens of MB, which
    // a character-by-character copy takes over a minute for in a sanitizer build.
    std::ostringstream buffer;
    buffer << in.rdbuf();
    if (in.bad()) return false;
    *bytes = std::move(buffer).str();
    return true;
}

bool ParseCharset(const std::string& text, ECharset* charset) {
    if (text == "sjis") *charset = ECharset::ShiftJis;
    else if (text == "utf8") *charset = ECharset::Utf8;
    else return false;
    return true;
}

// The engine's own rule: "CHARSET=UTF-8" in section WINDOWS of "system.ini"
// (any letter case) means UTF-8, anything else Shift_JIS.
ECharset CharsetOfSystemIni(const std::string& text) {
    CIni ini(ECharset::Utf8);
    ini.Parse(text);
    std::string value = ini.GetString("WINDOWS", "CHARSET");
    std::transform(value.begin(), value.end(), value.begin(),
                   [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; });
    return value == "UTF-8" ? ECharset::Utf8 : ECharset::ShiftJis;
}

// Archive names are engine text. On disk (as the file layer opens them)
// names are UTF-8; a Shift_JIS game names its files in code page 932.
bool DiskToEngineName(const std::string& utf8, ECharset charset, std::string* engine) {
    if (charset == ECharset::Utf8) {
        *engine = utf8;
        return false;
    }
    *engine = Utf8ToCp932(utf8);
    return Cp932ToUtf8(*engine) != utf8;  // a character code page 932 lacks
}

std::string EngineToDiskName(const std::string& engine, ECharset charset) {
    return charset == ECharset::Utf8 ? engine : Cp932ToUtf8(engine);
}

// --- create ---

struct SCreateOptions {
    int version = kDefaultVersion;
    std::string appendTo;
    std::string charset;  // empty: from DIR/system.ini
    std::string out;
    std::string dir;
};

// A symbolic link in the input folder is packed only when it leads to a
// regular file inside the folder (its bytes are stored under the link's
// name); anything else would put files from elsewhere into the archive.
bool LinksToFileInside(const fsys::path& link, const fsys::path& realDir) {
    std::error_code code;
    fsys::path target = fsys::canonical(link, code);
    if (code || !fsys::is_regular_file(target, code)) return false;
    fsys::path inside = target.lexically_relative(realDir);
    return !inside.empty() && *inside.begin() != "..";
}

// The regular files below `dir` as entries named relative to it with `\`
// separators, sorted by name bytes; `skip` (the output) is left out. Fails
// on a symbolic link that leads outside the folder or to no file.
bool CollectEntries(const fsys::path& dir, const fsys::path& skip, ECharset charset,
                    std::vector<SPackWriterEntry>* entries, std::string* error) {
    std::error_code code;
    fsys::recursive_directory_iterator it(dir, code), end;
    std::error_code realCode;
    const fsys::path realDir = fsys::weakly_canonical(fsys::absolute(dir, realCode), realCode);
    for (; !code && it != end; it.increment(code)) {
        std::error_code statusCode;
        if (it->is_symlink(statusCode) && !LinksToFileInside(it->path(), realDir)) {
            *error = it->path().string() + ": a symbolic link to something that is not a file inside the folder";
            return false;
        }
        if (!it->is_regular_file(statusCode)) continue;
        if (!skip.empty() && fsys::equivalent(it->path(), skip, statusCode)) continue;
        std::string name;
        for (const fsys::path& part : it->path().lexically_relative(dir)) {
            std::string component;
            if (part.string().find('\\') != std::string::npos) {
                *error = it->path().string() + ": a \\ in a file name would read as a folder separator";
                return false;
            }
            if (DiskToEngineName(part.string(), charset, &component)) {
                *error = it->path().string() + ": the name cannot be written in Shift_JIS (use --charset utf8)";
                return false;
            }
            name += (name.empty() ? "" : "\\") + component;
        }
        SPackWriterEntry entry{name, {}};
        if (!ReadWholeFile(it->path(), &entry.bytes)) {
            *error = it->path().string() + ": cannot read";
            return false;
        }
        entries->push_back(std::move(entry));
    }
    if (code) {
        *error = dir.string() + ": " + code.message();
        return false;
    }
    std::sort(entries->begin(), entries->end(),
              [](const SPackWriterEntry& a, const SPackWriterEntry& b) { return a.name < b.name; });
    return true;
}

// Writes next to OUT and renames at the end, so a failure leaves no half
// archive (and OUT may be the executable it copies).
int WriteArchiveFile(const SCreateOptions& options, const std::vector<SPackWriterEntry>& entries) {
    const std::string partial = options.out + ".partial";
    std::string error;
    bool failed = false;
    std::error_code code;
    fsys::path parent = fsys::path(options.out).parent_path();
    if (!parent.empty()) fsys::create_directories(parent, code);
    {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) return Failure("create", options.out + ": cannot create");
        if (options.appendTo.empty()) {
            failed = WritePack(out, entries, options.version, 0, &error);
        } else {
            std::string executable;
            if (!ReadWholeFile(options.appendTo, &executable)) {
                error = options.appendTo + ": cannot read";
                failed = true;
            } else if (CheckAppendTarget(executable, executable.size(), &error)) {
                error = options.appendTo + ": " + error;
                failed = true;
            } else {
                out.write(executable.data(), std::streamsize(executable.size()));
                failed = WriteAppendedPack(out, executable.size(), entries, options.version, &error);
            }
        }
        out.flush();
        if (!failed && !out.good()) {
            error = options.out + ": cannot write";
            failed = true;
        }
    }
    if (!failed && !options.appendTo.empty()) {
        // The copy runs like the executable it was made from.
        fsys::perms mode = fsys::status(options.appendTo, code).permissions();
        if (!code) fsys::permissions(partial, mode, fsys::perm_options::replace, code);
        if (code) {
            error = options.out + ": cannot give it the mode of " + options.appendTo + ": " + code.message();
            failed = true;
        }
    }
    if (!failed) {
        fsys::rename(partial, options.out, code);
        if (code) {
            error = options.out + ": " + code.message();
            failed = true;
        }
    }
    if (failed) {
        fsys::remove(partial, code);
        return Failure("create", error);
    }
    return kToolOk;
}

int RunCreate(const SToolCommand& command, const std::vector<std::string>& arguments) {
    SCreateOptions options;
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--version" || argument == "--append-to" || argument == "--charset") {
            if (i + 1 >= arguments.size()) return UsageError(command, argument + " needs a value");
            const std::string& value = arguments[++i];
            if (argument == "--version") {
                if (value.size() != 1 || value[0] < '0' || value[0] > '9') {
                    return UsageError(command, "--version takes 0 to 9, not " + value);
                }
                options.version = value[0] - '0';
            } else if (argument == "--append-to") {
                options.appendTo = value;
            } else {
                options.charset = value;
            }
        } else if (!argument.empty() && argument[0] == '-') {
            return UsageError(command, "unknown option " + argument);
        } else {
            positional.push_back(argument);
        }
    }
    if (positional.size() != 2) return UsageError(command, "create needs OUT and DIR");
    options.out = positional[0];
    options.dir = positional[1];
    ECharset charset = ECharset::ShiftJis;
    if (!options.charset.empty() && !ParseCharset(options.charset, &charset)) {
        return UsageError(command, "--charset takes sjis or utf8, not " + options.charset);
    }

    std::error_code code;
    if (!fsys::is_directory(options.dir, code)) return Failure("create", options.dir + ": not a folder");
    std::string systemIni;
    if (options.charset.empty() && ReadWholeFile(fsys::path(options.dir) / "system.ini", &systemIni)) {
        charset = CharsetOfSystemIni(systemIni);
    }
    fsys::path skip;
    if (fsys::exists(options.out, code)) skip = options.out;
    std::vector<SPackWriterEntry> entries;
    std::string error;
    if (!CollectEntries(options.dir, skip, charset, &entries, &error)) return Failure("create", error);
    return WriteArchiveFile(options, entries);
}

// --- list ---

// Why `path` did not load, for the message.
std::string DiagnoseArchive(const std::string& path, SPackIndexNotes* notes) {
    CFile file;
    file.SetCharset(ECharset::Utf8);
    if (file.Open(path)) return "cannot open";
    CFilePackSource source(file);
    CPackFile::CPackFileInfo archive;
    if (!ReadPackIndex(source, path, archive, notes)) return "";
    return "not a valid archive: " + notes->error;
}

// Loads ARCHIVE with its patches; null (after the message) when it fails.
// `incomplete` is set when entries had to be left out (reported too).
std::shared_ptr<CPackFile::CPackFileInfo> LoadArchive(const std::string& subcommand, const std::string& path,
                                                      bool* incomplete) {
    CPackFile file;
    file.SetCharset(ECharset::Utf8);  // the path comes from the terminal
    std::shared_ptr<CPackFile::CPackFileInfo> archive = file.LoadIndex(path);
    SPackIndexNotes notes;
    std::string problem = DiagnoseArchive(path, &notes);
    if (!archive) {
        Failure(subcommand, path + ": " + (problem.empty() ? "cannot load" : problem));
        return nullptr;
    }
    if (notes.outsideEntries > 0) {
        std::fprintf(stderr, "korvane-tool pack %s: %s: %u entries lie outside the file and were left out\n",
                     subcommand.c_str(), path.c_str(), unsigned(notes.outsideEntries));
        *incomplete = true;
    }
    return archive;
}

std::vector<std::string> SortedNames(const CPackFile::CPackFileInfo& archive) {
    std::vector<std::string> names;
    names.reserve(archive.m_entries.size());
    for (const auto& entry : archive.m_entries) names.push_back(entry.first);
    std::sort(names.begin(), names.end());
    return names;
}

int RunList(const SToolCommand& command, const std::vector<std::string>& arguments) {
    if (arguments.size() != 1) return UsageError(command, "list needs ARCHIVE");
    if (!arguments[0].empty() && arguments[0][0] == '-') return UsageError(command, "unknown option " + arguments[0]);
    bool incomplete = false;
    std::shared_ptr<CPackFile::CPackFileInfo> archive = LoadArchive("list", arguments[0], &incomplete);
    if (!archive) return kToolFailed;
    for (const std::string& name : SortedNames(*archive)) {
        const CPackFile::CFileInfo& info = archive->m_entries.at(name);
        std::fwrite(name.data(), 1, name.size(), stdout);
        std::printf("\t%u\t%u\n", unsigned(info.m_offset), unsigned(info.m_size));
    }
    // The entries that could be read are listed; the list is still not the archive's.
    return incomplete ? kToolFailed : kToolOk;
}

// --- extract ---

// The path below DIR that the entry `name` goes to, or why it may not:
// names that would leave DIR (`..`, a leading separator, a drive letter) or
// that the file system cannot hold (a zero byte, no name at all). The rule
// is the one the engine applies to files its scripts write.
bool EntryDiskPath(const std::string& name, ECharset charset, fsys::path* relative, std::string* why) {
    std::string inside;
    EPathRefusal refusal = ResolveInsideFolder(name, "", charset, &inside);
    if (refusal != EPathRefusal::None) {
        *why = PathRefusalText(refusal);
        return false;
    }
    // `inside` is the names joined by `\`, with `.` and `..` gone.
    relative->clear();
    std::string component;
    for (size_t pos = 0; pos <= inside.size();) {
        size_t length = pos < inside.size() ? CharLength(inside, pos, charset) : 1;
        if (pos == inside.size() || (length == 1 && inside[pos] == '\\')) {
            *relative /= EngineToDiskName(component, charset);
            component.clear();
        } else {
            component.append(inside, pos, length);
        }
        pos += length;
    }
    return true;
}

// A symbolic link already inside DIR could point the write elsewhere.
bool PassesThroughLink(const fsys::path& dir, const fsys::path& relative) {
    fsys::path at = dir;
    for (const fsys::path& part : relative) {
        at /= part;
        std::error_code code;
        if (fsys::is_symlink(fsys::symlink_status(at, code))) return true;
    }
    return false;
}

bool ExtractEntry(const std::shared_ptr<CPackFile::CPackFileInfo>& archive, const std::string& name,
                  const fsys::path& target, std::string* error) {
    CPackFile entry;
    if (entry.OpenArchiveEntry(archive, name)) {
        *error = "cannot open the entry (is the archive still there?)";
        return false;
    }
    std::error_code code;
    fsys::create_directories(target.parent_path(), code);
    // A new file renamed into place: a file already there that is linked
    // elsewhere (a hard link) keeps its bytes, and so does its other name.
    std::string reason;
    bool failed = ReplaceFileContents(target, [&](const fsys::path& partial) {
        std::ofstream out(partial, std::ios::binary | std::ios::trunc);
        if (!out) {
            *error = "cannot create " + target.string();
            return true;
        }
        std::vector<char> buffer(1 << 16);
        uint64_t total = 0;
        for (size_t count; (count = entry.Read(buffer.data(), buffer.size())) > 0; total += count) {
            out.write(buffer.data(), std::streamsize(count));
        }
        out.flush();
        if (!out.good()) {
            *error = "cannot write " + target.string();
            return true;
        }
        if (total != uint64_t(entry.GetSize())) {
            *error = "the archive ends inside the entry";
            return true;
        }
        return false;
    }, reason);
    if (failed && error->empty()) *error = "cannot put " + target.string() + " in place: " + reason;
    return !failed;
}

// The character set of the archive's own "system.ini" entry, as the engine
// would run the game; Shift_JIS without one.
ECharset CharsetOfArchive(const std::shared_ptr<CPackFile::CPackFileInfo>& archive) {
    CPackFile file;
    if (file.OpenArchiveEntry(archive, "system.ini")) return ECharset::ShiftJis;
    std::string text;
    ReadWholeFile(file, text);
    return CharsetOfSystemIni(text);
}

int RunExtract(const SToolCommand& command, const std::vector<std::string>& arguments) {
    std::string charsetText;
    std::vector<std::string> positional;
    for (size_t i = 0; i < arguments.size(); ++i) {
        if (arguments[i] == "--charset") {
            if (i + 1 >= arguments.size()) return UsageError(command, "--charset needs a value");
            charsetText = arguments[++i];
        } else if (!arguments[i].empty() && arguments[i][0] == '-') {
            return UsageError(command, "unknown option " + arguments[i]);
        } else {
            positional.push_back(arguments[i]);
        }
    }
    if (positional.size() != 2) return UsageError(command, "extract needs ARCHIVE and DIR");
    ECharset charset = ECharset::ShiftJis;
    if (!charsetText.empty() && !ParseCharset(charsetText, &charset)) {
        return UsageError(command, "--charset takes sjis or utf8, not " + charsetText);
    }
    bool incomplete = false;
    std::shared_ptr<CPackFile::CPackFileInfo> archive = LoadArchive("extract", positional[0], &incomplete);
    if (!archive) return kToolFailed;
    if (charsetText.empty()) charset = CharsetOfArchive(archive);

    const fsys::path dir = positional[1];
    std::error_code code;
    fsys::create_directories(dir, code);
    if (!fsys::is_directory(dir, code)) return Failure("extract", positional[1] + ": cannot create the folder");
    // Every entry that can be written is, so one bad name does not cost the
    // rest; any refusal or failure still makes the exit status 1.
    bool anyFailed = incomplete;
    for (const std::string& name : SortedNames(*archive)) {
        fsys::path relative;
        std::string why;
        if (!EntryDiskPath(name, charset, &relative, &why)) {
            anyFailed = true;
            Failure("extract", "refused " + EngineToDiskName(name, charset) + ": " + why);
            continue;
        }
        if (PassesThroughLink(dir, relative)) {
            anyFailed = true;
            Failure("extract", "refused " + relative.string() + ": a symbolic link is in the way");
            continue;
        }
        if (!ExtractEntry(archive, name, dir / relative, &why)) {
            anyFailed = true;
            Failure("extract", relative.string() + ": " + why);
        }
    }
    return anyFailed ? kToolFailed : kToolOk;
}

}  // namespace

int RunPackCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("pack");
    if (WantsHelp(arguments)) return PrintHelp(command);
    if (arguments.empty()) return UsageError(command, "create, list or extract is missing");
    const std::string& subcommand = arguments[0];
    std::vector<std::string> rest(arguments.begin() + 1, arguments.end());
    if (subcommand == "create") return RunCreate(command, rest);
    if (subcommand == "list") return RunList(command, rest);
    if (subcommand == "extract") return RunExtract(command, rest);
    return UsageError(command, "unknown subcommand " + subcommand);
}

}  // namespace korvane

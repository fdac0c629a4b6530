// korvane-tool encoding detect|convert: the engine's encoding detector and
// conversions on a file or standard input.
#include <cstdio>
#include <string>
#include <vector>

#include "fs/encoding.h"
#include "tool_command.h"

namespace korvane {

namespace {

// The engine looks at this many bytes when a script names no encoding.
constexpr size_t kDetectLimit = 8192;

// arguments[0] is "detect", and the optional FILE is arguments[1], defaulting to "-" for standard
// input. A lone "-" passes the option check, which needs more than one character. The output is
// the encoding's integer and its name.
int Detect(const SToolCommand& command, const std::vector<std::string>& arguments) {
    if (arguments.size() > 2) return UsageError(command, "detect takes at most one FILE");
    std::string path = arguments.size() == 2 ? arguments[1] : "-";
    if (path.size() > 1 && path[0] == '-') return UsageError(command, "unknown option " + path);
    std::string bytes;
    if (!ReadInput(path, bytes)) {
        std::fprintf(stderr, "korvane-tool encoding: cannot read %s\n", path.c_str());
        return kToolFailed;
    }
    // The same limit the engine uses is passed, so the guess matches what the engine would pick
    // for a script that names no encoding.
    EEncoding encoding = DetectEncoding(bytes, kDetectLimit);
    std::printf("%d %s\n", int(encoding), EncodingName(encoding));
    return kToolOk;
}

// The loop starts at 1 to skip "convert". --from and --to each take the next argument, a later one
// replacing an earlier one, and a path defaults to standard input. Both encodings are checked
// before any input is read, so usage errors come before I/O.
int Convert(const SToolCommand& command, const std::vector<std::string>& arguments) {
    std::string from;
    std::string to;
    std::string path = "-";
    bool havePath = false;
    for (size_t i = 1; i < arguments.size(); ++i) {
        const std::string& argument = arguments[i];
        if (argument == "--from" || argument == "--to") {
            if (i + 1 >= arguments.size()) return UsageError(command, argument + " needs an encoding");
            (argument == "--from" ? from : to) = arguments[++i];
        } else if (argument.size() > 1 && argument[0] == '-') {
            return UsageError(command, "unknown option " + argument);
        } else if (havePath) {
            return UsageError(command, "convert takes at most one FILE");
        } else {
            path = argument;
            havePath = true;
        }
    }
    EEncoding target = EEncoding::None;
    // "auto" is not accepted for --to; only a named encoding is.
    if (to.empty() || !EncodingFromName(to, &target)) return UsageError(command, "--to must be sjis, jis, euc or utf8");
    EEncoding source = EEncoding::None;
    // With "auto", the source stays None until it is detected from the bytes once they have been
    // read.
    bool autoSource = from == "auto";
    if (!autoSource && (from.empty() || !EncodingFromName(from, &source))) {
        return UsageError(command, "--from must be sjis, jis, euc, utf8 or auto");
    }
    std::string bytes;
    if (!ReadInput(path, bytes)) {
        std::fprintf(stderr, "korvane-tool encoding: cannot read %s\n", path.c_str());
        return kToolFailed;
    }
    if (autoSource) source = DetectEncoding(bytes, kDetectLimit);
    // The converted bytes are written raw, with no newline added.
    std::string converted = ConvertEncoding(bytes, source, target);
    std::fwrite(converted.data(), 1, converted.size(), stdout);
    return kToolOk;
}

}  // namespace

// The whole vector, subcommand included, is passed on, which is why Detect and Convert read their
// own arguments from index 1.
int RunEncodingCommand(const std::vector<std::string>& arguments) {
    const SToolCommand& command = ToolCommand("encoding");
    if (WantsHelp(arguments)) return PrintHelp(command);
    if (arguments.empty()) return UsageError(command, "detect or convert?");
    if (arguments[0] == "detect") return Detect(command, arguments);
    if (arguments[0] == "convert") return Convert(command, arguments);
    return UsageError(command, "unknown subcommand " + arguments[0]);
}

}  // namespace korvane

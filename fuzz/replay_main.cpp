// Replays every file of the seed corpus folders (or single files) given on
// the command line through the fuzz target, for builds without libFuzzer.
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

// Defined by whichever fuzz target this file is linked with.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size);

namespace {

// Returns 1 only when the file cannot be opened; the target's own return value is ignored.
int ReplayFile(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        std::fprintf(stderr, "replay: cannot read %s\n", path.c_str());
        return 1;
    }
    // The whole file is loaded; an empty file passes size 0.
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    LLVMFuzzerTestOneInput(bytes.data(), bytes.size());
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    int failures = 0;
    int replayed = 0;
    for (int i = 1; i < argc; ++i) {
        std::filesystem::path root(argv[i]);
        std::error_code error;
        // The error_code form keeps a missing path from throwing: it is treated as a single file
        // and ReplayFile reports it.
        if (std::filesystem::is_directory(root, error)) {
            for (const auto& entry : std::filesystem::recursive_directory_iterator(root)) {
                if (!entry.is_regular_file()) continue;
                failures += ReplayFile(entry.path());
                ++replayed;
            }
        } else {
            failures += ReplayFile(root);
            ++replayed;
        }
    }
    // Also reached when every folder given is empty, so a run that tested nothing is not reported
    // as a success.
    if (replayed == 0) {
        std::fprintf(stderr, "replay: no corpus files given\n");
        return 1;
    }
    std::printf("replayed %d inputs\n", replayed);
    // Any unreadable file makes the exit status 1, after the count has been printed.
    return failures == 0 ? 0 : 1;
}

// FFmpeg is not loaded with the program: its libraries (and the hundred
// more they need) are mapped on the first call of one of its functions.
#include <gtest/gtest.h>

#include <fstream>
#include <string>

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavutil/mathematics.h>
}

namespace korvane {
namespace {

// The mapped shared libraries whose file name contains `part`.
std::string MappedLibraries(const std::string& part) {
    std::ifstream maps("/proc/self/maps");
    std::string found;
    for (std::string line; std::getline(maps, line);) {
        const size_t slash = line.rfind('/');
        if (slash != std::string::npos && line.find(part, slash) != std::string::npos) found += line.substr(slash) + " ";
    }
    return found;
}

// Taken while the program loads, before any test can have played a movie.
const std::string kMappedAtStart = MappedLibraries("libavcodec") + MappedLibraries("libavformat");

TEST(FfmpegOnDemand, LibrariesAreMappedOnTheFirstCallOnly) {
    EXPECT_EQ(kMappedAtStart, "") << "FFmpeg was loaded with the program";
    if (!MappedLibraries("libavcodec").empty()) GTEST_SKIP() << "an earlier test in this process played a movie";
    AVPacket* packet = av_packet_alloc();
    ASSERT_NE(packet, nullptr);
    EXPECT_EQ(packet->size, 0);
    av_packet_free(&packet);
    EXPECT_EQ(packet, nullptr) << "the real av_packet_free clears the pointer";
    EXPECT_NE(MappedLibraries("libavcodec"), "");
    // Values pass through unchanged, 64-bit and by-value structures included.
    EXPECT_EQ(av_rescale_q(int64_t(3) << 40, AVRational{1, 1000}, AVRational{1, 10}), int64_t(32985348833));
}

}  // namespace
}  // namespace korvane

// The s.copyright notices against what the korvane program really links:
// the build writes the libraries of the program's link line into a file
// (src/CMakeLists.txt), and every one of them needs a notice.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "engine/copyright_notices.h"

namespace korvane {

namespace {

// A linked file's library name: "/usr/lib/.../libSDL2-2.0.so.0" and
// "-lSDL2" both give "SDL2".
std::string LibraryName(const std::string& entry) {
    std::string name = entry.rfind("-l", 0) == 0 ? entry.substr(2) : std::filesystem::path(entry).filename().string();
    if (name.rfind("lib", 0) == 0) name = name.substr(3);
    // LuaSocket's cores are named after the Lua they serve: "liblua5.1-socket.so.2".
    if (name.rfind("lua5.1-socket", 0) == 0 || name.rfind("lua5.1-mime", 0) == 0) return "luasocket";
    return name.substr(0, name.find_first_of(".-"));
}

// The notice that covers each library name. System libraries of the C
// runtime need none (empty). A library linked without an entry here fails
// the test below: give it a notice and a line here.
const std::map<std::string, std::string> kComponentOfLibrary = {
    {"SDL2", "SDL2"},        {"z", "zlib"},          {"png", "libpng"},     {"png16", "libpng"},
    {"jpeg", "libjpeg"},     {"turbojpeg", "libjpeg"}, {"freetype", "FreeType"}, {"fontconfig", "fontconfig"},
    {"crypto", "OpenSSL"},   {"ssl", "OpenSSL"},     {"ogg", "libogg"},     {"vorbis", "libvorbis"},
    {"vorbisfile", "libvorbis"}, {"vorbisenc", "libvorbis"}, {"theora", "libtheora"}, {"theoradec", "libtheora"},
    {"lua5", "Lua"},         {"luajit", "LuaJIT"},   {"avformat", "FFmpeg"}, {"avcodec", "FFmpeg"},
    {"avutil", "FFmpeg"},    {"swscale", "FFmpeg"},  {"swresample", "FFmpeg"}, {"epoxy", "libepoxy"},
    {"samplerate", "libsamplerate"}, {"luasocket", "LuaSocket"},
    {"m", ""},               {"dl", ""},             {"pthread", ""},       {"rt", ""},    {"c", ""},
};

// Components with a notice that link nothing: the engine itself and
// header-only libraries.
const std::set<std::string> kNotLinked = {"Korvane", "Boost"};

std::vector<std::string> LinkedLibraries() {
    std::ifstream file(KORVANE_LINKED_LIBRARIES_FILE);
    std::vector<std::string> entries;
    for (std::string line; std::getline(file, line);) {
        if (!line.empty()) entries.push_back(line);
    }
    return entries;
}

std::set<std::string> NoticeComponents() {
    std::set<std::string> components;
    for (const SCopyrightNotice& notice : CopyrightNotices()) components.emplace(notice.component);
    return components;
}

}  // namespace

TEST(CopyrightLinkLine, NamesTheLibrariesTheBuildWrote) {
    EXPECT_EQ(LibraryName("/usr/lib/x86_64-linux-gnu/libSDL2-2.0.so.0"), "SDL2");
    EXPECT_EQ(LibraryName("/usr/lib/x86_64-linux-gnu/libz.so"), "z");
    EXPECT_EQ(LibraryName("-llua5.1"), "lua5");
    EXPECT_EQ(LibraryName("/usr/lib/libpng16.a"), "png16");
    EXPECT_EQ(LibraryName("/usr/lib/x86_64-linux-gnu/liblua5.1-socket.so.2"), "luasocket");
    const std::vector<std::string> linked = LinkedLibraries();
    ASSERT_FALSE(linked.empty()) << KORVANE_LINKED_LIBRARIES_FILE;
    std::set<std::string> names;
    for (const std::string& entry : linked) names.insert(LibraryName(entry));
    // The libraries every build of the engine links.
    for (const char* name : {"SDL2", "z", "png", "jpeg", "freetype", "fontconfig", "crypto"}) {
        EXPECT_TRUE(names.contains(name)) << name;
    }
}

TEST(CopyrightLinkLine, EveryLinkedLibraryHasANotice) {
    const std::set<std::string> components = NoticeComponents();
    for (const std::string& entry : LinkedLibraries()) {
        const auto known = kComponentOfLibrary.find(LibraryName(entry));
        ASSERT_NE(known, kComponentOfLibrary.end()) << "linked without a notice: " << entry;
        if (known->second.empty()) continue;
        EXPECT_TRUE(components.contains(known->second)) << "no notice for " << known->second << " (" << entry << ")";
    }
}

TEST(CopyrightLinkLine, EveryNoticeNamesSomethingLinked) {
    std::set<std::string> linked;
    for (const std::string& entry : LinkedLibraries()) {
        const auto known = kComponentOfLibrary.find(LibraryName(entry));
        if (known != kComponentOfLibrary.end()) linked.insert(known->second);
    }
    for (const std::string& component : NoticeComponents()) {
        if (kNotLinked.contains(component)) continue;
        EXPECT_TRUE(linked.contains(component)) << "a notice for a library not linked: " << component;
    }
}

}  // namespace korvane

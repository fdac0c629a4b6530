// End-to-end game saves: the real korvane program saves a game at a click
// wait, during a timed wait and during a transition (the save a run writes
// when it ends, with auto-save on), a new process loads it and must show
// the same picture, log the same lines and play the same sound as the run
// that never stopped. Edited scripts, hostile files and crafted records.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <vector>

#include "png_image.h"
#include "program_runner.h"
#include "sound_gen.h"

namespace korvane {
namespace {

using testing::HasSubstr;

constexpr const char* kSystemIni = "[WINDOWS]\nWIDTH=160\nHEIGHT=120\nCHARSET=UTF-8\nDEBUG_MODE=1\nDEBUG_LEVEL=2\n";

std::vector<std::string> LinesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) {
        if (line.rfind("korvane: stopped after", 0) != 0) lines.push_back(line);
    }
    return lines;
}

struct SRun {
    int exitStatus = -1;
    std::string err;
    std::vector<std::string> lines;  // the log, without the run's last line
    SImage shot;
    std::vector<int16_t> samples;  // interleaved stereo
    // The samples from the first one that is not silent.
    std::vector<int16_t> Sounding() const {
        auto first = std::find_if(samples.begin(), samples.end(), [](int16_t s) { return s != 0; });
        return std::vector<int16_t>(first, samples.end());
    }
};

class KorvaneGameSave : public testing::Test {
protected:
    void SetUp() override {
        m_game.Write("tone.wav", soundgen::WaveBytes(soundgen::TonePcm({}), 44100, 2));
        m_game.Write("load.iet", "[load file=slot.dat]\n[debugprint data=\"not loaded\"]\n");
    }
    // Runs the game from `boot` ("main.iet" or "load.iet") for `frames`
    // frames; `clickFrame` ≥ 0 clicks in the middle of the window then.
    SRun Run(const std::string& boot, int frames, int clickFrame = -1) {
        m_game.Write("system.ini", std::string(kSystemIni) + "BOOT=" + boot + "\n");
        const std::string shot = m_game.Path() + "/shot.png";
        const std::string audio = m_game.Path() + "/out.wav";
        std::vector<std::string> arguments = {m_game.Path(), "--headless", "--frames", std::to_string(frames),
                                              "--screenshot", shot, "--audio-out", audio};
        if (clickFrame >= 0) {
            m_game.Write("input.txt", std::to_string(clickFrame) + " click 80 60\n");
            arguments.insert(arguments.end(), {"--input", m_game.Path() + "/input.txt"});
        }
        SProgramResult result = RunProgram(KORVANE_BINARY, arguments);
        SRun run;
        run.exitStatus = result.exitStatus;
        run.err = result.err;
        run.lines = LinesOf(result.err);
        EXPECT_TRUE(ReadPng(shot, run.shot)) << result.err;
        std::ifstream in(audio, std::ios::binary);
        const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        for (size_t i = 44; i + 1 < bytes.size(); i += 2) {
            run.samples.push_back(int16_t(uint8_t(bytes[i]) | uint8_t(bytes[i + 1]) << 8));
        }
        return run;
    }
    bool Exists(const std::string& name) const { return std::filesystem::exists(m_game.Path() + "/" + name); }
    // Keeps the save a run wrote as "slot.dat", which load.iet loads: later
    // runs write "autosave.dat" again when they end.
    void KeepSave() const {
        std::filesystem::copy_file(m_game.Path() + "/autosave.dat", m_game.Path() + "/slot.dat",
                                   std::filesystem::copy_options::overwrite_existing);
    }
    std::string Tool(const std::vector<std::string>& arguments, int& status) const {
        SProgramResult result = RunProgram(KORVANE_TOOL_BINARY, arguments);
        status = result.exitStatus;
        return result.out + result.err;
    }

    CTempFolder m_game;
};

// Every pixel the same.
void ExpectSamePicture(const SImage& a, const SImage& b) {
    ASSERT_EQ(a.width, b.width);
    ASSERT_EQ(a.height, b.height);
    int differing = 0;
    for (int y = 0; y < a.height; ++y) {
        for (int x = 0; x < a.width; ++x) differing += a.Rgb(x, y) != b.Rgb(x, y);
    }
    EXPECT_EQ(differing, 0);
}

constexpr const char* kHeader =
    "[autosave allow=1]\n[chgmsg id=msg]\n[lyc id=bg width=160 height=120 color=203040]\n"
    "[lyc id=box width=30 height=20 color=30c030 left=100 top=80]\n[lyprop id=box alpha=128]\n[flip]\n"
    "[font size=16 color=ffffff]\n";

TEST_F(KorvaneGameSave, ASavedGameGoesOnInANewProcessAsIfItHadNeverStopped) {
    struct SCase {
        const char* name;
        const char* body;
        int saveFrames;   // the first run ends (and saves) after these
        int state;        // the interpreter state it ends in
        int frames;       // the uninterrupted run
        int click;
        int loadFrames;   // the run that loads
        int loadClick;
    };
    const SCase cases[] = {
        {"at a click wait",
         "一頁目@\n[debugprint data=clicked]\n[seplay id=fx file=tone]\n二頁目\n[debugprint data=end]\n[stop]\n", 10,
         1, 60, 20, 50, 10},
        {"during a timed wait",
         "一頁目\n[wait time=2000]\n[debugprint data=waited]\n[seplay id=fx file=tone]\n"
         "[lyc id=box width=40 height=40 color=ff0000 left=10 top=10]\n[flip]\n@\n[debugprint data=clicked]\n"
         "[stop]\n",
         30, 4, 200, 180, 60, 40},
        {"during a transition",
         "一頁目\n[lyc id=bg width=160 height=120 color=806020]\n[trans type=1 time=2000]\n"
         "[debugprint data=faded]\n[seplay id=fx file=tone]\n@\n[debugprint data=clicked]\n[stop]\n",
         61, 2, 200, 180, 60, 40},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::filesystem::remove(m_game.Path() + "/autosave.dat");
        m_game.Write("main.iet", std::string(kHeader) + c.body);
        SRun saving = Run("main.iet", c.saveFrames);
        ASSERT_EQ(saving.exitStatus, 0) << saving.err;
        EXPECT_THAT(saving.err, HasSubstr("(interpreter state " + std::to_string(c.state) + ")"));
        ASSERT_TRUE(Exists("autosave.dat")) << saving.err;
        KeepSave();

        SRun whole = Run("main.iet", c.frames, c.click);
        SRun loaded = Run("load.iet", c.loadFrames, c.loadClick);
        ASSERT_EQ(loaded.exitStatus, 0) << loaded.err;
        // The log goes on where the first run stopped.
        ASSERT_LE(saving.lines.size(), whole.lines.size()) << whole.err;
        EXPECT_TRUE(std::equal(saving.lines.begin(), saving.lines.end(), whole.lines.begin())) << whole.err;
        const std::vector<std::string> rest(whole.lines.begin() + long(saving.lines.size()), whole.lines.end());
        EXPECT_EQ(loaded.lines, rest) << loaded.err;
        EXPECT_FALSE(rest.empty());
        ExpectSamePicture(whole.shot, loaded.shot);
        // The effect after the save sounds the same (its first 200 ms).
        const std::vector<int16_t> a = whole.Sounding();
        const std::vector<int16_t> b = loaded.Sounding();
        const size_t length = 44100 / 5 * 2;
        ASSERT_GE(a.size(), length);
        ASSERT_GE(b.size(), length);
        EXPECT_TRUE(std::equal(a.begin(), a.begin() + long(length), b.begin()));
    }
}

TEST_F(KorvaneGameSave, TheLoadedGameShowsWhatTheSavingRunShowed) {
    m_game.Write("main.iet", std::string(kHeader) + "一頁目@\n二頁目@\n[stop]\n");
    SRun saving = Run("main.iet", 10);
    ASSERT_TRUE(Exists("autosave.dat")) << saving.err;
    KeepSave();
    SRun loaded = Run("load.iet", 3);
    ExpectSamePicture(saving.shot, loaded.shot);
    // Something besides the background is drawn: the text and the box.
    int notBackground = 0;
    for (int y = 0; y < loaded.shot.height; ++y) {
        for (int x = 0; x < loaded.shot.width; ++x) notBackground += loaded.shot.Rgb(x, y) != 0x203040;
    }
    EXPECT_GT(notBackground, 100);
}

TEST_F(KorvaneGameSave, LoopingMusicAndGlobalStatePlayOnAfterALoad) {
    m_game.Write("main.iet", std::string(kHeader) +
                                 "[splay file=tone loop=1]\n[var name=g.seen data=1]\n[var name=local data=7]\n"
                                 "一頁目@\n[debugprint data=\"$local\"]\n[stop]\n");
    ASSERT_EQ(Run("main.iet", 10).exitStatus, 0);
    KeepSave();
    SRun loaded = Run("load.iet", 30, 5);
    EXPECT_THAT(loaded.lines, testing::ElementsAre("main.iet(12): 7"));
    EXPECT_FALSE(loaded.Sounding().empty()) << "the looping music is played again";
    int status = 0;
    const std::string dump = Tool({"save", "dump", "--charset", "utf8", m_game.Path() + "/autosave.dat"}, status);
    EXPECT_EQ(status, 0) << dump;
    EXPECT_THAT(dump, HasSubstr("\"music\":\"[splay file=\\\"tone\\\" loop=\\\"1\\\"]\""));
    EXPECT_THAT(dump, HasSubstr("\"local\":\"7\""));
}

// Looping music goes on after a load where it was when the game was saved:
// every sample of the track tells its place (frame i holds 1000 + i), so
// the first sample the loading run plays is the one after the last sample
// the saving run played, and the track goes round from there.
TEST_F(KorvaneGameSave, LoopingMusicResumesWhereItWasSaved) {
    constexpr int kTrackFrames = 22050;
    std::vector<int16_t> track;
    for (int i = 0; i < kTrackFrames; ++i) {
        track.push_back(int16_t(1000 + i));
        track.push_back(int16_t(-(1000 + i)));
    }
    m_game.Write("numbered.wav", soundgen::WaveBytes(track, 44100, 2));
    m_game.Write("main.iet", std::string(kHeader) + "[splay file=numbered loop=1]\n一頁目@\n[stop]\n");
    // 40 frames at 735 samples each: the track went round once already.
    SRun saving = Run("main.iet", 40);
    ASSERT_EQ(saving.exitStatus, 0) << saving.err;
    KeepSave();
    const std::vector<int16_t> saved = saving.Sounding();
    ASSERT_GE(saved.size(), size_t(kTrackFrames) * 2) << "the saving run heard the track go round";
    const int lastHeard = saved[saved.size() - 2] - 1000;

    SRun loaded = Run("load.iet", 40);
    ASSERT_EQ(loaded.exitStatus, 0) << loaded.err;
    const std::vector<int16_t> resumed = loaded.Sounding();
    ASSERT_GE(resumed.size(), size_t(kTrackFrames) * 2);
    EXPECT_EQ(resumed[0] - 1000, (lastHeard + 1) % kTrackFrames) << "the track resumes after the last frame heard";
    // From there on frame after frame, round the loop, and never its start
    // out of turn.
    for (size_t frame = 1; frame < resumed.size() / 2; ++frame) {
        const int previous = resumed[(frame - 1) * 2] - 1000;
        const int now = resumed[frame * 2] - 1000;
        ASSERT_EQ(now, (previous + 1) % kTrackFrames) << "frame " << frame;
        ASSERT_EQ(resumed[frame * 2 + 1], -resumed[frame * 2]) << "frame " << frame;
    }
    int status = 0;
    const std::string dump = Tool({"save", "dump", "--charset", "utf8", m_game.Path() + "/slot.dat"}, status);
    EXPECT_THAT(dump, HasSubstr("\"musicPosition\":" + std::to_string((lastHeard + 1) % kTrackFrames)));
}

TEST_F(KorvaneGameSave, HostileSavesFailOnTheLoadTagAndChangeNothing) {
    m_game.Write("main.iet", std::string(kHeader) + "一頁目@\n[stop]\n");
    ASSERT_EQ(Run("main.iet", 10).exitStatus, 0);
    std::ifstream in(m_game.Path() + "/autosave.dat", std::ios::binary);
    const std::string good((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string flipped = good;
    flipped[good.size() / 2] = char(flipped[good.size() / 2] ^ 0x40);
    std::string letter = good;
    letter[3] = 'Q';
    const std::pair<const char*, std::string> files[] = {
        {"truncated", good.substr(0, good.size() - 9)},
        {"bit flipped", flipped},
        {"unknown type letter", letter},
        {"no header", "hello"},
    };
    for (const auto& [name, bytes] : files) {
        SCOPED_TRACE(name);
        m_game.Write("bad.dat", bytes);
        m_game.Write("probe.iet", "[var name=kept data=1]\n[load file=bad.dat]\n[debugprint data=\"$kept\"]\n[stop]\n");
        SRun run = Run("probe.iet", 5);
        ASSERT_EQ(run.lines.size(), 2u) << run.err;
        EXPECT_THAT(run.lines[0], testing::StartsWith("probe.iet(2): [load file=\"bad.dat\"] cannot load bad.dat: "));
        EXPECT_EQ(run.lines[1], "probe.iet(3): 1");
    }
}

TEST_F(KorvaneGameSave, ASaveSurvivesScriptEdits) {
    int status = 0;
    const std::string save = m_game.Path() + "/slot.dat";
    // Saves at the click wait of `script` (auto-save mode 2) into slot.dat.
    auto saveAt = [this](const std::string& script) {
        m_game.Write("main.iet", script);
        ASSERT_EQ(Run("main.iet", 5).exitStatus, 0);
        KeepSave();
    };
    struct SCase {
        const char* name;
        std::string original;
        std::string edited;
        std::string before;  // the check of the unedited game
        std::string report;
        std::vector<std::string> log;
    };
    const std::string plain = "[autosave allow=2]\n[chgmsg id=msg]\n場面@\n[debugprint data=resumed]\n[stop]\n";
    const std::string labelled =
        "[autosave allow=2]\n[chgmsg id=msg]\n[jump label=scene]\n*other\n[debugprint data=other]\n[stop]\n"
        "*scene\n場面@\n[debugprint data=resumed]\n[stop]\n";
    const SCase cases[] = {
        {"lines inserted above", plain, "[var name=a data=1]\n[var name=b data=2]\n" + plain,
         "position main.iet index 4 (line 4 [debugprint]): still there\n",
         "position main.iet index 4 (line 4 [debugprint]): moves to index 6 (line 6), line shifted\n",
         {"ロードデータを自己修復しました file:main.iet index:4->6", "main.iet(6): resumed"}},
        {"label moved", labelled,
         "[autosave allow=2]\n[chgmsg id=msg]\n[jump label=scene]\n[var name=a data=1]\n*scene\n場面@\n"
         "[debugprint data=resumed]\n[stop]\n*other\n[debugprint data=other]\n[stop]\n",
         "position main.iet index 7 (line 9 [debugprint]): still there\n",
         "position main.iet index 7 (line 9 [debugprint]): moves to index 6 (line 7), label kept *scene +2\n",
         {"ロードデータを自己修復しました file:main.iet index:7->6", "main.iet(7): resumed"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.name);
        saveAt(c.original);
        EXPECT_EQ(Tool({"save", "check", m_game.Path(), save}, status), c.before);
        EXPECT_EQ(status, 0);
        m_game.Write("main.iet", c.edited);
        EXPECT_EQ(Tool({"save", "check", m_game.Path(), save}, status), c.report);
        EXPECT_EQ(status, 0);
        SRun loaded = Run("load.iet", 10, 3);
        EXPECT_EQ(loaded.lines, c.log) << loaded.err;
    }
    // The file renamed: the position cannot be found; the report says so.
    saveAt(plain);
    std::filesystem::remove(m_game.Path() + "/main.iet");
    m_game.Write("renamed.iet", plain);
    EXPECT_EQ(Tool({"save", "check", m_game.Path(), save}, status),
              "position main.iet index 4 (line 4 [debugprint]): file gone, the load keeps index 4\n");
    EXPECT_EQ(status, 1);
    SRun loaded = Run("load.iet", 5);
    EXPECT_EQ(loaded.exitStatus, 0);
    ASSERT_FALSE(loaded.lines.empty()) << loaded.err;
    EXPECT_EQ(loaded.lines[0], "ロードデータの自己修復に失敗しました file:main.iet index:4");
}

TEST_F(KorvaneGameSave, CommandSkipPassesTextReadInAnEarlierRun) {
    m_game.Write("main.iet",
                 "[chgmsg id=msg]\n一頁目@\n[debugprint data=one]\n二頁目@\n[debugprint data=two]\n[stop]\n");
    m_game.Write("system.ini", kSystemIni);
    auto run = [this](const std::vector<std::string>& extra) {
        std::vector<std::string> arguments = {m_game.Path(), "--headless", "--frames", "30"};
        arguments.insert(arguments.end(), extra.begin(), extra.end());
        return RunProgram(KORVANE_BINARY, arguments);
    };
    // Unread text stops command skip at its click wait.
    SProgramResult unread = run({"--skip"});
    EXPECT_EQ(LinesOf(unread.err), std::vector<std::string>{}) << unread.err;
    std::filesystem::remove(m_game.Path() + "/saveg.dat");
    // A run that shows the first page and ends there, writing saveg.dat …
    SProgramResult reading = run({});
    EXPECT_EQ(LinesOf(reading.err), std::vector<std::string>{}) << reading.err;
    // … lets the next run's command skip pass it, up to the unread page.
    SProgramResult skipping = run({"--skip"});
    EXPECT_EQ(LinesOf(skipping.err), std::vector<std::string>{"main.iet(3): one"}) << skipping.err;
    EXPECT_THAT(skipping.err, HasSubstr("waiting for a click at main.iet(4)"));
}

}  // namespace
}  // namespace korvane

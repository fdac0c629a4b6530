// Tests of the var tag's functions on time, the system, the window and the seams to layers, sounds and text.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

#include "engine_test_util.h"
#include "fs/encoding.h"

namespace korvane {
namespace {

class CVarSystemTest : public testing::Test {
protected:
    // The host starts with no game or save folder, two executable parameters (one value containing
    // a space) and a 1280×720 screen. The screen and get_exe_parameter tests read these values
    // back.
    CVarSystemTest() : m_host(SVarHostStartup{"", "", {{"debug", "1"}, {"file", "a b"}}, 1280, 720}) {}

    // Prepends name=f.r, so every function writes under f.r. It does not reset f.r first, so any
    // test that checks for no write presets or erases f.r itself.
    void Var(const CScriptBlock::CAttributes& attributes) {
        CScriptBlock::CAttributes all{{"name", "f.r"}};
        all.insert(all.end(), attributes.begin(), attributes.end());
        RunVar(m_host, all);
    }
    CKorvaneVariables& Store() { return m_host.Variables(); }
    std::string Get(const std::string& name) { return Store().GetString(name); }
    // Every variable whose name begins with `prefix`, as name=value lines in name order.
    std::string Dump(const std::string& prefix) {
        // Entries are copied into a std::map so that the text has a fixed name order, whatever
        // order the store yields them in.
        std::map<std::string, std::string> sorted;
        for (const auto& [name, value] : Store().Map()) {
            // compare(0, n, prefix) == 0 is a starts-with test on the variable name.
            if (name.compare(0, prefix.size(), prefix) == 0) sorted.emplace(name, value.GetString());
        }
        std::string text;
        for (const auto& [name, value] : sorted) text += name + "=" + value + "\n";
        return text;
    }

    CFakeVarHost m_host;
};

// unixtime 0 is midnight UTC on 1 January 1970. JST-9 shows it as 09:00 the same day, and EST5 as
// 19:00 on 31 December 1969. Without unixtime, the host's now is used.
TEST_F(CVarSystemTest, DateBreaksDownLocalTime) {
    const struct {
        const char* zone;
        const char* unixtime;  // nullptr: the host's clock
        const char* fields;
    } cases[] = {
        {"UTC0", "0", "f.r.day=1\nf.r.hour=0\nf.r.minute=0\nf.r.month=1\nf.r.second=0\nf.r.year=1970\n"},
        {"JST-9", "0", "f.r.day=1\nf.r.hour=9\nf.r.minute=0\nf.r.month=1\nf.r.second=0\nf.r.year=1970\n"},
        {"EST5", "0", "f.r.day=31\nf.r.hour=19\nf.r.minute=0\nf.r.month=12\nf.r.second=0\nf.r.year=1969\n"},
        {"UTC0", "1614834367", "f.r.day=4\nf.r.hour=5\nf.r.minute=6\nf.r.month=3\nf.r.second=7\nf.r.year=2021\n"},
        {"UTC0", nullptr, "f.r.day=29\nf.r.hour=23\nf.r.minute=59\nf.r.month=2\nf.r.second=59\nf.r.year=2024\n"},
    };
    m_host.now = 1709251199;  // 2024-02-29 23:59:59 UTC
    for (const auto& c : cases) {
        CTimeZoneScope zone(c.zone);
        if (c.unixtime) {
            Var({{"system", "date"}, {"unixtime", c.unixtime}});
        } else {
            Var({{"system", "date"}});
        }
        EXPECT_EQ(Dump("f.r."), c.fields) << c.zone << " " << (c.unixtime ? c.unixtime : "now");
        // The date fields are stored as numbers, not as strings.
        EXPECT_FALSE(Store().Find("f.r.year")->IsString());
    }
}

// unixtime returns m_host.now unchanged, and the screen size comes from the startup values.
TEST_F(CVarSystemTest, UnixTimeOsAndScreen) {
    m_host.now = 1700000000;
    Var({{"system", "unixtime"}});
    EXPECT_EQ(Get("f.r"), "1700000000");
    Var({{"system", "os"}});
    EXPECT_EQ(Get("f.r"), "windows");
    Var({{"system", "screen_width"}});
    EXPECT_EQ(Get("f.r"), "1280");
    Var({{"system", "screen_height"}});
    EXPECT_EQ(Get("f.r"), "720");
}

// The two flags take opposite values on each pass, so a function that read the wrong flag would
// fail one of the two passes.
TEST_F(CVarSystemTest, WindowState) {
    for (bool state : {false, true}) {
        m_host.fullscreen = state;
        m_host.minimized = !state;
        Var({{"system", "fullscreen"}});
        EXPECT_EQ(Store().GetInt("f.r"), state ? 1 : 0);
        Var({{"system", "minimize"}});
        EXPECT_EQ(Store().GetInt("f.r"), state ? 0 : 1);
    }
}

// With no message layer, nothing is written and f.r keeps its preset. Sizes are truncated toward
// zero: 640.9 gives 640 and −0.5 gives 0, where rounding down would give −1.
TEST_F(CVarSystemTest, MessageLayerSizeIsTruncatedAndAbsentWithoutALayer) {
    Store().SetString("f.r", "unchanged");
    Var({{"system", "get_message_layer_width"}});
    EXPECT_EQ(Get("f.r"), "unchanged");
    m_host.messageLayerSize = SSizeF{640.9, -0.5};
    Var({{"system", "get_message_layer_width"}});
    EXPECT_EQ(Get("f.r"), "640");
    Var({{"system", "get_message_layer_height"}});
    EXPECT_EQ(Get("f.r"), "0");
}

// A record with one font state and two tags. The print tag carries a comma in its data, so the
// escaping in the output can be checked.
STagRecord MakeRecord() {
    STagRecord record;
    CScriptBlock font("font", 0);
    font.SetAttribute("size", "24");
    font.SetAttribute("face", "Gothic,Bold");
    record.fontStates.push_back(font);
    CScriptBlock print("print", 4);
    print.SetAttribute("data", "Hello, world");
    record.tags.push_back(print);
    record.tags.push_back(CScriptBlock("r", 5));
    return record;
}

// Each tag is written as one string: its name, then attribute and value pairs, all joined by
// commas, with any comma inside a value escaped by a backslash; a size follows. allfont=1 puts the
// font states first and shifts the tag indices by one. An id with no record writes nothing.
TEST_F(CVarSystemTest, MessageAndBacklogTagsAreWrittenAsTagData) {
    Var({{"system", "get_message_tags"}, {"id", "message0"}});
    EXPECT_EQ(Dump("f.r"), "") << "no record: nothing";
    m_host.messageTags = MakeRecord();
    Var({{"system", "get_message_tags"}, {"id", "message0"}});
    EXPECT_EQ(Dump("f.r"), "f.r.0=print,data,Hello\\, world\nf.r.1=r\nf.r.size=2\n");
    Var({{"system", "get_message_tags"}, {"id", "message0"}, {"allfont", "1"}});
    EXPECT_EQ(Dump("f.r"),
              "f.r.0=font,size,24,face,Gothic\\,Bold\nf.r.1=print,data,Hello\\, world\nf.r.2=r\nf.r.size=3\n");
    Store().Erase("f.r");
    Var({{"system", "get_message_tags"}, {"id", "other"}});
    EXPECT_EQ(Dump("f.r"), "");

    // The backlog size counts pages, the empty first page included.
    Var({{"system", "get_backlog_size"}});
    EXPECT_EQ(Get("f.r"), "0");
    m_host.backlogPages = {STagRecord{}, MakeRecord()};
    Var({{"system", "get_backlog_size"}});
    EXPECT_EQ(Get("f.r"), "2");
    Store().Erase("");
    // Pages −1, 2 and 99 lie outside the two-page backlog, so nothing is written. Page 0 exists
    // but is empty, which gives a size of 0.
    for (const char* page : {"-1", "2", "99"}) {
        Var({{"system", "get_backlog_tags"}, {"page", page}});
        EXPECT_EQ(Dump("f.r"), "") << page;
    }
    Var({{"system", "get_backlog_tags"}, {"page", "1"}});
    EXPECT_EQ(Dump("f.r"), "f.r.0=print,data,Hello\\, world\nf.r.1=r\nf.r.size=2\n");
    Var({{"system", "get_backlog_tags"}, {"page", "0"}});
    EXPECT_EQ(Get("f.r.size"), "0");
}

// The fractional values show that every number is written truncated: left 10.75 becomes 10 and
// −3.5 becomes −3, top −2.9 becomes −2, yscale 50.5 becomes 50, and rotate 45.9 becomes 45.
SLayerInfo MakeLayer(const char* id, double left) {
    SLayerInfo layer;
    layer.id = id;
    layer.left = left;
    layer.top = -2.9;
    layer.width = 100;
    layer.height = 50;
    layer.alpha = 255;
    layer.xscale = 100;
    layer.yscale = 50.5;
    layer.rotate = 45.9;
    layer.layermode = 1;
    layer.negative = 0;
    layer.grayscale = 1;
    layer.colormultiply = 0;
    layer.visible = 1;
    return layer;
}

// The fields of one layer in name order, as Dump sorts them. %s holds the place of left, the only
// field that differs between the two layers.
const char kLayerFields[] =
    "alpha=255\ncolormultiply=0\ngrayscale=1\nheight=50\nlayermode=1\nleft=%s\nnegative=0\nrotate=45\n"
    "top=-2\nvisible=1\nwidth=100\nxscale=100\nyscale=50\n";

// kLayerFields with each line prefixed and "left" filled in.
std::string LayerFields(const std::string& prefix, const std::string& left, const std::string& id = "") {
    std::string text;
    std::string fields = kLayerFields;
    // kLayerFields holds exactly one %s, and it is replaced by the truncated left value as text.
    size_t at = fields.find("%s");
    fields.replace(at, 2, left);
    size_t start = 0;
    std::vector<std::string> lines;
    // Splits on newlines, keeping each newline, and prefixes every line, so that each line matches
    // one Dump entry.
    while (start < fields.size()) {
        size_t end = fields.find('\n', start);
        lines.push_back(prefix + fields.substr(start, end - start + 1));
        start = end + 1;
    }
    if (!id.empty()) lines.push_back(prefix + "id=" + id + "\n");
    // Sorting places the optional id line among the others, as Dump's name order would.
    std::sort(lines.begin(), lines.end());
    for (const std::string& line : lines) text += line;
    return text;
}

// A single id writes the fields directly under f.r, with no id or size. With no id, every layer is
// listed under an index, with its id, followed by a size. style=map keys the same entries by id. A
// missing id writes nothing, while an empty layer list still writes size 0.
TEST_F(CVarSystemTest, LayerInfoForOneLayerOrAll) {
    Var({{"system", "get_layer_info"}, {"id", "bg"}});
    EXPECT_EQ(Dump("f.r"), "") << "a missing layer writes nothing";
    Var({{"system", "get_layer_info"}});
    EXPECT_EQ(Dump("f.r"), "f.r.size=0\n");
    Store().Erase("");

    m_host.layers = {MakeLayer("bg", 10.75), MakeLayer("chara", -3.5)};
    Var({{"system", "get_layer_info"}, {"id", "chara"}});
    EXPECT_EQ(Dump("f.r"), LayerFields("f.r.", "-3"));
    Store().Erase("");
    Var({{"system", "get_layer_info"}});
    EXPECT_EQ(Dump("f.r"), LayerFields("f.r.0.", "10", "bg") + LayerFields("f.r.1.", "-3", "chara") + "f.r.size=2\n");
    Store().Erase("");
    Var({{"system", "get_layer_info"}, {"style", "map"}});
    EXPECT_EQ(Dump("f.r"), LayerFields("f.r.bg.", "10", "bg") + LayerFields("f.r.chara.", "-3", "chara") + "f.r.size=2\n");
}

// An unknown sound id still writes playing=0 and nothing else, while a known one adds gain and
// pan. The full list follows the layer pattern: an index, an id and a size.
TEST_F(CVarSystemTest, SoundInfoForOneSoundOrAll) {
    Var({{"system", "get_sound_info"}, {"id", "bgm"}});
    EXPECT_EQ(Dump("f.r"), "f.r.playing=0\n");
    Var({{"system", "get_sound_info"}});
    EXPECT_EQ(Dump("f.r.size"), "f.r.size=0\n");
    Store().Erase("");
    m_host.sounds = {SSoundInfo{"bgm", true, 800, -200}, SSoundInfo{"se", false, 1000, 0}};
    Var({{"system", "get_sound_info"}, {"id", "bgm"}});
    EXPECT_EQ(Dump("f.r"), "f.r.gain=800\nf.r.pan=-200\nf.r.playing=1\n");
    Store().Erase("");
    Var({{"system", "get_sound_info"}});
    EXPECT_EQ(Dump("f.r"),
              "f.r.0.gain=800\nf.r.0.id=bgm\nf.r.0.pan=-200\nf.r.0.playing=1\n"
              "f.r.1.gain=1000\nf.r.1.id=se\nf.r.1.pan=0\nf.r.1.playing=0\nf.r.size=2\n");
}

// Each executable parameter becomes a string member of f.r, with its value kept as given, space
// included.
TEST_F(CVarSystemTest, ExeParametersBecomeMembers) {
    Var({{"system", "get_exe_parameter"}});
    EXPECT_EQ(Dump("f.r"), "f.r.debug=1\nf.r.file=a b\n");
    EXPECT_TRUE(Store().Find("f.r.debug")->IsString());
}

// Names that start with @ are the vertical fonts. By default only the other names are listed,
// vertical=1 lists only the @ names, and monospace=1 keeps just those also found in
// monospaceFonts. Non-ASCII names are compared after FromUtf8.
TEST_F(CVarSystemTest, FontsAreListedByPitchAndDirection) {
    m_host.fonts = {"IPAGothic", "@IPAGothic", "日本語フォント", "@縦"};
    m_host.monospaceFonts = {"IPAGothic", "@IPAGothic"};
    Var({{"system", "get_font"}});
    EXPECT_EQ(Dump("f.r"), "f.r.0=IPAGothic\nf.r.1=" + FromUtf8("日本語フォント") + "\nf.r.size=2\n");
    Store().Erase("");
    Var({{"system", "get_font"}, {"vertical", "1"}});
    EXPECT_EQ(Dump("f.r"), "f.r.0=@IPAGothic\nf.r.1=" + FromUtf8("@縦") + "\nf.r.size=2\n");
    Store().Erase("");
    Var({{"system", "get_font"}, {"monospace", "1"}, {"vertical", "0"}});
    EXPECT_EQ(Dump("f.r"), "f.r.0=IPAGothic\nf.r.size=1\n");
}

// get_message_layer_width, get_message_tags, get_layer_info with an id and get_backlog_tags write
// nothing on this host. The other functions report zeros or an empty list. screen_width and
// screen_height still come from the startup's 800 and 0.
TEST(CStandaloneVarHost, AnswersAbsentForEverySubsystem) {
    CStandaloneVarHost host(SVarHostStartup{"game", "save", {}, 800, 0}, 7);
    RunVar(host, {{"name", "f.w"}, {"system", "get_message_layer_width"}});
    RunVar(host, {{"name", "f.t"}, {"system", "get_message_tags"}, {"id", "message0"}});
    RunVar(host, {{"name", "f.l"}, {"system", "get_layer_info"}, {"id", "bg"}});
    RunVar(host, {{"name", "f.b"}, {"system", "get_backlog_tags"}, {"page", "0"}});
    EXPECT_TRUE(host.Variables().Map().empty());
    const struct {
        const char* system;
        const char* variable;
        const char* value;
    } cases[] = {
        {"fullscreen", "f.x", "0"},        {"minimize", "f.x", "0"},           {"get_backlog_size", "f.x", "0"},
        {"get_sound_info", "f.x.playing", "0"}, {"get_layer_info", "f.x.size", "0"}, {"get_font", "f.x.size", "0"},
        {"screen_width", "f.x", "800"},    {"screen_height", "f.x", "0"},
    };
    for (const auto& c : cases) {
        // get_sound_info is given an id, so that the single-sound result, playing, is the one
        // written.
        if (std::string(c.system) == "get_sound_info") {
            RunVar(host, {{"name", "f.x"}, {"system", c.system}, {"id", "bgm"}});
        } else {
            RunVar(host, {{"name", "f.x"}, {"system", c.system}});
        }
        EXPECT_EQ(host.Variables().GetString(c.variable), c.value) << c.system;
    }
    // random yields a whole number from 0 to 65535 inclusive.
    RunVar(host, {{"name", "f.n"}, {"system", "random"}});
    int32_t draw = host.Variables().GetInt("f.n");
    EXPECT_GE(draw, 0);
    EXPECT_LE(draw, 65535);
}

}  // namespace
}  // namespace korvane

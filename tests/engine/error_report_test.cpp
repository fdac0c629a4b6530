// CKorvane's error reports for authors: the record of every error, developer
// mode on stderr, English messages, and the state in words.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>

#include "engine/error_overlay.h"
#include "engine/message_catalogue.h"
#include "engine/tags/tag_catalogue.h"
#include "engine_fixture.h"
#include "gfx/surface.h"

namespace korvane {
namespace {

using testing::ElementsAre;

using CKorvaneErrorsTest = CEngineTest;

// Two lines fail: the unknown tag and the jump to a missing label. Both are counted although debug
// mode 0 logs nothing; the third line is no error. Debug is set to 0 before and after Boot, so
// neither booting nor the frame writes a line.
TEST_F(CKorvaneErrorsTest, EveryErrorIsCountedWhateverTheDebugMode) {
    Write("main.iet", "[nosuchtag a=1]\n[jump label=nowhere]\n[debugprint data=ok]\n");
    CKorvane& engine = Engine(1);
    engine.SetDebug(0, 0);  // silent, as a released game runs
    ASSERT_FALSE(engine.Boot(false));
    engine.SetDebug(0, 0);
    engine.Update(0);
    EXPECT_THAT(Lines(), ElementsAre());
    const CReportedErrors& errors = engine.ReportedErrors();
    EXPECT_EQ(errors.Count(), 2);
    EXPECT_EQ(errors.First().file, "main.iet");
    EXPECT_EQ(errors.First().line, 1);
    // The recorded command is written back with its values quoted, so a=1 in the script reads
    // a="1" here.
    EXPECT_EQ(errors.First().command, "[nosuchtag a=\"1\"]");
    EXPECT_EQ(errors.First().message, "未知のタグ、または未定義のマクロです。");
    // ErrorPlace joins file and line as file(line), the same prefix the log lines carry.
    EXPECT_EQ(ErrorPlace(errors.First()), "main.iet(1)");
}

TEST_F(CKorvaneErrorsTest, WarningsAreNotCountedAsErrors) {
    // A text line without a message layer is a level 2 report.
    CKorvane& engine = Run("\\hello\n[debugprint data=done]\n");
    EXPECT_EQ(engine.ReportedErrors().Count(), 0);
}

TEST_F(CKorvaneErrorsTest, EnglishMessagesReachTheLogAndTheRecord) {
    CMessageLanguageScope language(EMessageLanguage::English);
    // At debug level 1 the log line is the place, then the command, then the message; the record
    // keeps the message alone.
    CKorvane& engine = Run("[nosuchtag]\n", 1, 1);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): [nosuchtag] Unknown tag, or a macro that is not defined."));
    EXPECT_EQ(engine.ReportedErrors().First().message, "Unknown tag, or a macro that is not defined.");
}

TEST_F(CKorvaneErrorsTest, EnglishParserWarningsInTheLog) {
    CMessageLanguageScope language(EMessageLanguage::English);
    // The stray /if is reported by the parser. At level 1 only it and the level 1 debugprint reach
    // the log, in script order.
    Run("[/if]\n[debugprint data=x level=1]\n", 1, 1);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(1): /if without a matching if.", "main.iet(2): x"));
}

TEST_F(CKorvaneErrorsTest, StateInWordsNamesTheCommandThatWaits) {
    struct SCase {
        const char* script;
        const char* expected;
    } cases[] = {
        {"[debugprint data=a]\n\n[stop]\n", "stopped at main.iet(3)"},
        {"[wait time=100000]\n", "waiting at main.iet(1)"},
        {"[exit]\n", "exited"},
    };
    for (const SCase& c : cases) {
        CKorvane& engine = Run(c.script);
        EXPECT_EQ(engine.DescribeState(), c.expected) << c.script;
    }
}

// Each command the engine registers must have catalogue info, so adding a tag without an entry
// fails here.
TEST_F(CKorvaneErrorsTest, EveryRegisteredTagIsInTheToolsCatalogue) {
    CKorvane& engine = Engine();
    const std::vector<std::string> names = engine.CommandNames();
    EXPECT_FALSE(names.empty());
    for (const std::string& name : names) EXPECT_NE(FindTagInfo(name), nullptr) << name;
}

// Attribute names must match exactly, so near misses fail. var accepts any name, wait does not
// take "0", and an empty attribute is unknown. An unknown or empty tag name gives nullptr.
TEST(CTagCatalogue, KnowsAttributesOfItsTags) {
    struct SCase {
        const char* tag;
        const char* attribute;
        bool known;
    } cases[] = {
        {"lyc", "file", true},      {"lyc", "xscale", true},   {"lyc", "fil", false},  {"jump", "label", true},
        {"jump", "labl", false},    {"var", "anything", true}, {"wait", "0", false},   {"font", "size", true},
        {"setonclick", "id", true}, {"lyc", "", false},        {"trans", "rule", true},
    };
    for (const SCase& c : cases) {
        const STagInfo* info = FindTagInfo(c.tag);
        ASSERT_NE(info, nullptr) << c.tag;
        EXPECT_EQ(TagKnowsAttribute(*info, c.attribute), c.known) << c.tag << " " << c.attribute;
    }
    EXPECT_EQ(FindTagInfo("lycc"), nullptr);
    EXPECT_EQ(FindTagInfo(""), nullptr);
}

// Records the lines it was asked to draw, drawing nothing.
class CRecordingText final : public IFieldTextRenderer {
public:
    // Both Draw and Measure return the byte count of the text, so any width the overlay derives
    // from them is a byte count in these tests.
    int Draw(ISurface&, TPoint<int>, std::string_view text, int, uint32_t) override {
        lines.emplace_back(text);
        return int(text.size());
    }
    int Measure(std::string_view text, int) override { return int(text.size()); }
    std::vector<std::string> lines;
};

TEST(CErrorOverlay, DrawsAPanelWithPlaceCommandAndMessage) {
    auto text = std::make_unique<CRecordingText>();
    CRecordingText* recorder = text.get();
    CErrorOverlay overlay(std::move(text));
    // While no error is shown, Panel returns nullptr without calling the text renderer.
    EXPECT_EQ(overlay.Panel(64), nullptr) << "nothing drawn before an error";
    EXPECT_TRUE(recorder->lines.empty());

    overlay.Add({"main.iet", 3, "[foo]", "bad"});
    ASSERT_TRUE(overlay.IsShown());
    std::shared_ptr<CSurface> panel = overlay.Panel(64);
    ASSERT_NE(panel, nullptr);
    // Three draw calls: the place with a trailing space, then the command, then the message.
    EXPECT_THAT(recorder->lines, ElementsAre("main.iet(3) ", "[foo]", "bad"));
    // Two lines for the error between the margins, the panel colour with its alpha.
    EXPECT_EQ(panel->GetWidth(), 64);
    // The height is the two margins plus kLineHeight for each line, and one error takes two lines:
    // 8 * 2 + 2 * 16 = 48 if those were the constants.
    EXPECT_EQ(panel->GetHeight(), CErrorOverlay::kMargin * 2 + 2 * CErrorOverlay::kLineHeight);
    EXPECT_EQ(panel->GetPixel({10, 2}), CErrorOverlay::kPanelColour);
    EXPECT_EQ(panel->GetPixel({63, panel->GetHeight() - 1}), CErrorOverlay::kPanelColour);

    // The same errors reuse the panel; a new one or another width makes it again.
    EXPECT_EQ(overlay.Panel(64), panel);
    // The cached panel came back without drawing again, so the renderer still saw only the three
    // first lines.
    EXPECT_EQ(recorder->lines.size(), 3u);
    // A different width makes a new panel even with the same errors.
    EXPECT_NE(overlay.Panel(80), panel);
    overlay.Add({"main.iet", 4, "[bar]", "worse"});
    // A second error adds two more lines: four in all between the margins.
    EXPECT_EQ(overlay.Panel(80)->GetHeight(), CErrorOverlay::kMargin * 2 + 4 * CErrorOverlay::kLineHeight);

    overlay.Dismiss();
    EXPECT_FALSE(overlay.IsShown());
    // Dismiss hides the overlay and drops its panel, so Panel returns nullptr again.
    EXPECT_EQ(overlay.Panel(80), nullptr);
}

TEST(CErrorOverlay, KeepsTheNewestErrorsAndCountsTheRest) {
    // Without a text renderer, Add and the counts still work.
    CErrorOverlay overlay(nullptr);
    const int added = int(CErrorOverlay::kMaxShown) + 2;
    for (int i = 1; i <= added; ++i) overlay.Add({"a.iet", i, "[x]", "m"});
    ASSERT_EQ(overlay.Shown().size(), CErrorOverlay::kMaxShown);
    EXPECT_EQ(overlay.Shown().front().line, 3);
    EXPECT_EQ(overlay.Shown().back().line, added);
    EXPECT_EQ(overlay.Hidden(), 2);
    overlay.Dismiss();
    // Dismiss also clears the hidden count, and errors added after it start a new list.
    EXPECT_EQ(overlay.Hidden(), 0);
    overlay.Add({"a.iet", 1, "[x]", "m"});
    EXPECT_EQ(overlay.Shown().size(), 1u);
}

}  // namespace
}  // namespace korvane

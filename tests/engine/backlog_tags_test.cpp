// The backlog, link, scene and exec tags on a software stage, the backlog mode of the reading state, the click-wait glyph and the backlog's game-save fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <utility>

#include "display/korvane_layer.h"
#include "display/stage.h"
#include "engine/engine_shell.h"
#include "engine/message_layers.h"
#include "engine/stage_engine_fixture.h"
#include "platform/input_device.h"
#include "save/serializer.h"
#include "text/backlog.h"
#include "text/linkable_text_layer.h"

namespace korvane {
namespace {

using testing::Contains;
using testing::HasSubstr;

// Runs scripts on a software stage, driving key presses, the pointer and frames through
// CStageEngineTest.
class CBacklogTagsTest : public CStageEngineTest {
protected:
    // Starts the engine on the stage with argument 3 and runs it to frame 1. That carries the
    // script up to its first wait, so each test starts where the text stops.
    CKorvane& Start(const std::string& script) {
        CKorvane& engine = StartOnStage(script, 3);
        RunTo(engine, 1);
        return engine;
    }
    // Looks a layer up from the stage root by id. It returns null when no such layer exists, which
    // is why the callers assert on it.
    std::shared_ptr<IDisplayObject> TreeLayer(CKorvane& engine, const std::string& id) {
        return engine.Stage()->GetRoot()->FindChild(id);
    }
    // Runs one tag as the script would.
    void Tag(CKorvane& engine, const std::string& name,
             std::initializer_list<std::pair<const char*, const char*>> attributes) {
        CScriptBlock tag(name, 1);
        for (const auto& [key, value] : attributes) tag.SetAttribute(key, value);
        engine.Dispatch(tag, false);
    }
    // The layers the next frame draws (no flip since they were changed).
    static const CLayerSet::CChildMap& Shown(const CLayerSet& group) { return group.GetForeChildren(); }
    // Searches every captured log line, not only the last one.
    bool Logged(const std::string& text) const {
        for (const std::string& line : Lines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

// Counts what the engine asked of the window.
class CWindowRequests final : public IEngineShell {
public:
    void SetTitle(const std::string&) override {}
    bool IsFullScreen() override { return false; }
    bool IsMinimised() override { return false; }
    // Counts each request and reports that the window did not change.
    bool SetFullScreen(bool) override {
        ++fullScreen;
        return false;
    }
    void ToggleMinimised() override { ++minimise; }
    // Accepts every dialog and never calls the closed callback, which is enough for tests that
    // only count requests.
    bool ShowDialog(const SDialogRequest&, FDialogClosed) override { return true; }
    void CloseDialog() override {}
    bool IsDialogOpen() override { return false; }
    bool OpenAddress(const std::string&) override { return true; }

    // How many times each window request was made; the exec test reads them after the script
    // stops.
    int fullScreen = 0;
    int minimise = 0;
};

// Three pages with click waits. The first two get annotations, and after the third wait "resumed"
// shows that the script went on.
constexpr const char* kThreePages =
    "[chgmsg id=msg]\n[backlog allow=1]\n"
    "[var name=s.backlog.annotation data=one]\nあ[@]\n[rp]\n"
    "[var name=s.backlog.annotation data=two]\nいい[@]\n[rp]\n"
    "ううう[@]\n[debugprint data=\"resumed\"]\n[stop]\n";

TEST_F(CBacklogTagsTest, PagesAreWrittenAtEachPageEndUnlessSwitchedOff) {
    // The page of い is written while writebacklog mode=0 is in force. [rp backlog=1] and [rt][rp]
    // end pages with no characters.
    CKorvane& engine = Start(
        "[chgmsg id=msg]\nあ[@]\n[rp]\n[writebacklog mode=0]\nい[@]\n[rp]\n[rp backlog=1]\n"
        "[writebacklog mode=1]\n[rt][rp]\nう[@]\n[rp]\n"
        "[backloglayer get_page_size=f.n page=1 get_page_annotation=f.a]\n[stop]\n");
    // Three Returns pass the three click waits, so the script reaches [backloglayer] and [stop].
    for (int i = 0; i < 3; ++i) Press(engine, kKeyReturn);
    // あ and う; the page of い was not written and an empty page never is.
    EXPECT_EQ(Variable(engine, "f.n"), "2");
    ASSERT_EQ(engine.Backlog().PageCount(), 2u);
    // The first recorded block of page 1 carries the text "う". Its presence is checked before it
    // is dereferenced below.
    EXPECT_EQ(engine.Backlog().Record(1)[0].FindAttribute("data") != nullptr, true);
    EXPECT_EQ(*engine.Backlog().Record(1)[0].FindAttribute("data"), "う");
    // No annotation was set in this script, so the page annotation read back is empty.
    EXPECT_EQ(Variable(engine, "f.a"), "");
}

TEST_F(CBacklogTagsTest, TheUpKeyOpensTheBacklogWhichTurnsPagesAndClosesBackIntoTheWait) {
    CKorvane& engine = Start(kThreePages);
    // Two Returns end the pages あ and いい; the third page is still at its wait and is not yet in
    // the backlog.
    Press(engine, kKeyReturn);
    Press(engine, kKeyReturn);
    ASSERT_EQ(engine.Backlog().PageCount(), 2u);
    std::shared_ptr<CTextLayer> message = engine.CurrentTextLayer();
    Press(engine, kKeyUp);
    ASSERT_EQ(engine.GetState(), EState::Backlog);
    std::shared_ptr<CTextLayer> view = engine.MessageLayers().layers["backlog"].layer;
    ASSERT_NE(view, nullptr);
    EXPECT_TRUE(view->GetVisible());
    EXPECT_FALSE(message->GetVisible());
    // Opening the backlog starts at the newest page. Up turns back to あ (one character), and
    // DisplayedMin becomes 0.
    EXPECT_EQ(view->GetCharCount(), 2);  // the newest page: いい
    Press(engine, kKeyUp);
    EXPECT_EQ(view->GetCharCount(), 1);
    EXPECT_EQ(engine.Backlog().DisplayedMin(), 0);
    Press(engine, kKeyDown);
    EXPECT_EQ(view->GetCharCount(), 2);
    // Down past the newest page closes the backlog. DisplayedMin goes back to −1, and the message
    // layer, hidden while the backlog was open, shows again.
    Press(engine, kKeyDown);  // past the newest page
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
    EXPECT_TRUE(message->GetVisible());
    EXPECT_EQ(view->GetCharCount(), 0);
    EXPECT_EQ(engine.Backlog().DisplayedMin(), -1);
    Press(engine, kKeyReturn);
    EXPECT_THAT(Lines(), Contains(HasSubstr("resumed")));
}

TEST_F(CBacklogTagsTest, EscapeClosesTheBacklogAndANotAllowedBacklogNeverOpens) {
    CKorvane& engine = Start(kThreePages);
    Press(engine, kKeyReturn);
    Press(engine, kKeyUp);
    ASSERT_EQ(engine.GetState(), EState::Backlog);
    Press(engine, kKeyEscape);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);

    // This script has no [backlog allow=1], so Up at the wait leaves the state as it was.
    CKorvane& other = Start("[chgmsg id=msg]\nあ[@]\n[rp]\nい[@]\n[stop]\n");
    Press(other, kKeyReturn);
    Press(other, kKeyUp);
    EXPECT_EQ(other.GetState(), EState::ClickWait);
}

TEST_F(CBacklogTagsTest, WithNothingToShowTheBacklogDoesNotOpen) {
    // The first page is still at its wait and no page has been written, so there is nothing to
    // open.
    CKorvane& engine = Start("[chgmsg id=msg]\n[backlog allow=1]\nあ[@]\n[stop]\n");
    Press(engine, kKeyUp);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
}

TEST_F(CBacklogTagsTest, ExecRequestsTheBacklogAndSwitchesSkipAndAutoMode) {
    CKorvane& engine = Start(
        "[chgmsg id=msg]\n[backlog allow=1]\n[automode allow=1]\nあ[@]\n[rp]\n[exec command=backlog]\nい[@]\n[stop]\n");
    Press(engine, kKeyReturn);
    EXPECT_EQ(engine.GetState(), EState::Backlog);

    // The first skip command turns command skip on (f.s captures "1"), automode turns on, and the
    // second skip command turns command skip off again.
    CKorvane& other = Start("[automode allow=1 stopbystop=0]\n[skip unread=1]\n[exec command=skip]\n[exec command=automode]\n"
                            "[var name=f.s data=$s.status.commandskip]\n[exec command=skip]\n[stop]\n");
    EXPECT_EQ(Variable(other, "f.s"), "1");
    EXPECT_EQ(Variable(other, "s.status.commandskip"), "0");
    EXPECT_EQ(Variable(other, "s.status.automode"), "1");
}

TEST_F(CBacklogTagsTest, ExecAsksTheWindowForFullScreenAndMinimise) {
    CWindowRequests shell;
    const std::string script =
        "[exec command=fullscreen]\n[exec command=minimize]\n[exec command=minimize]\n"
        "[exec command=FullScreen]\n[exec command=minimise]\n[stop]\n";
    Write("main.iet", script);
    // Log level 2 records only warnings and errors, so any line left at the end means a command
    // was reported.
    CKorvane& engine = Engine(2);  // warnings and errors
    engine.SetShell(&shell);
    // The test expects Boot to return false for this script.
    ASSERT_FALSE(engine.Boot(false));
    RunTo(engine, 1);
    // Names are exact: the last two ask nothing.
    EXPECT_EQ(shell.fullScreen, 1);
    EXPECT_EQ(shell.minimise, 2);
    for (const std::string& line : Lines()) ADD_FAILURE() << line;

    // Without a window the commands do nothing, quietly.
    ClearLines();
    // The same script with no shell set must run to Stopped without logging anything.
    CKorvane& bare = StartOnStage(script, 2);
    RunTo(bare, 1);
    EXPECT_EQ(bare.GetState(), EState::Stopped);
    for (const std::string& line : Lines()) ADD_FAILURE() << line;
}

TEST_F(CBacklogTagsTest, LinksAreRecordedWithTheirFileAndTheirClickRunsTheLabel) {
    // The first link is closed by [/link]. The second never is, and layout in the next frame ends
    // it.
    CKorvane& engine = Start("[chgmsg id=msg]\n[link label=yes]はい[/link][link]x[stop]\n*yes\n"
                             "[debugprint data=\"chose yes\"]\n[stop]\n");
    auto* layer = dynamic_cast<CLinkableTextLayer*>(engine.CurrentTextLayer().get());
    ASSERT_NE(layer, nullptr);
    RunTo(engine, 2);
    // The second "link" without "/link" ends when the lines are laid out
    // in the next frame.
    ASSERT_EQ(layer->GetLinks().size(), 2u);
    EXPECT_FALSE(layer->IsLinkOpen());
    // The link tag is recorded in the page record with the file it defaulted to. That record is
    // what a load replays.
    const auto& record = engine.MessageLayers().Current()->pageRecord;
    ASSERT_GE(record.size(), 2u);
    EXPECT_EQ(record[1].GetName(), "link");
    EXPECT_EQ(*record[1].FindAttribute("file"), "main.iet");
    // Calling the link's action jumps to *yes; the next frame runs the debugprint.
    layer->GetLinks()[0]->action();
    RunTo(engine, 3);
    EXPECT_THAT(Lines(), Contains(HasSubstr("chose yes")));
}

TEST_F(CBacklogTagsTest, SceneOutHidesTheLayerAndSceneInShowsItAgain) {
    // [sceout] hides the layer before the script reaches [@]. The Return that ends the wait
    // reaches [scein], which shows it again.
    CKorvane& engine = Start("[chgmsg id=msg]\nあ[sceout]\n[debugprint data=\"$'hidden'\"]\n[@]\n[scein]\n[stop]\n");
    std::shared_ptr<CTextLayer> layer = engine.CurrentTextLayer();
    EXPECT_FALSE(layer->GetVisible());
    Press(engine, kKeyReturn);
    EXPECT_TRUE(layer->GetVisible());
}

TEST_F(CBacklogTagsTest, TheGlyphShowsAfterTheLastCharacterAtAClickWaitOnly) {
    CKorvane& engine = Start(
        "[lyc id=g width=8 height=8 color=FF0000]\n[lyc id=p width=8 height=8 color=00FF00]\n"
        "[chgmsg id=msg]\n[glyph layer=g left=2 top=3 rplayer=p]\nあい[@]\nう[@]\n[rp]\nえ[stop]\n");
    std::shared_ptr<IDisplayObject> glyph = TreeLayer(engine, "g");
    std::shared_ptr<IDisplayObject> page = TreeLayer(engine, "p");
    ASSERT_NE(glyph, nullptr);
    std::shared_ptr<CTextLayer> layer = engine.CurrentTextLayer();
    // At the first wait the line glyph g is shown and the page glyph p is hidden. g stands at the
    // point after the last character, offset by left=2 and top=3.
    EXPECT_TRUE(glyph->GetVisible());
    EXPECT_FALSE(page->GetVisible());
    const TPoint<float> end = layer->GlyphPoint(8);
    EXPECT_GT(end.x, 0);
    EXPECT_FLOAT_EQ(glyph->GetLeft(), end.x + 2);
    EXPECT_FLOAT_EQ(glyph->GetTop(), end.y + 3);
    // The wait before [rp] shows the page glyph p instead of g.
    Press(engine, kKeyReturn);  // the wait before "rp": the page glyph
    EXPECT_FALSE(glyph->GetVisible());
    EXPECT_TRUE(page->GetVisible());
    Press(engine, kKeyReturn);  // stopped: the line glyph again
    EXPECT_TRUE(glyph->GetVisible());
    // Holding control skips text, and while skipping the glyph is hidden; releasing it at the stop
    // shows the glyph again.
    m_device.down.set(size_t(kKeyControl));  // control skip hides it
    RunTo(engine, m_frame + 1);
    EXPECT_FALSE(glyph->GetVisible());
    m_device.down.reset(size_t(kKeyControl));
    RunTo(engine, m_frame + 1);
    EXPECT_TRUE(glyph->GetVisible());
}

// A key handler called at a click wait leaves it; its return to the wait
// shows the glyph again (a game menu and a quick save do this).
TEST_F(CBacklogTagsTest, TheGlyphShowsAgainWhenAHandlerReturnsToTheWait) {
    CKorvane& engine = Start(
        "[lyc id=g width=8 height=8 color=FF0000]\n[chgmsg id=msg]\n[glyph layer=g]\n"
        "[setonpush key=113 label=handler call=1]\nあい[@]\n[stop]\n"
        "*handler\n[wait time=100]\n[return]\n");
    std::shared_ptr<IDisplayObject> glyph = TreeLayer(engine, "g");
    ASSERT_NE(glyph, nullptr);
    EXPECT_TRUE(glyph->GetVisible());
    Press(engine, 113);  // F2
    // The handler's own timed wait shows the glyph too; after it the
    // handler returns to the click wait, where it must show once more.
    RunTo(engine, m_frame + 12);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
    EXPECT_TRUE(glyph->GetVisible());
    // With no left or top given, the glyph stands at the end-of-text point exactly.
    EXPECT_FLOAT_EQ(glyph->GetLeft(), engine.CurrentTextLayer()->GlyphPoint(8).x);
}

TEST_F(CBacklogTagsTest, TimedAndTextWaitsShowTheGlyphAfterTheTextOtherWaitsDoNot) {
    struct SCase {
        const char* wait;
        bool shown;
    };
    // Timed waits, input waits and scenario=1 show the glyph; scenario=2 and a video wait do not.
    for (const SCase& c : {SCase{"[wait time=1000]", true}, SCase{"[wait time=1000 input=1]", true},
                           SCase{"[wait scenario=1]", true}, SCase{"[wait scenario=2]", false},
                           SCase{"[wait video=none.mja]", false}}) {
        SCOPED_TRACE(c.wait);
        CKorvane& engine = Start("[lyc id=g width=8 height=8 color=FF0000]\n[chgmsg id=msg]\n"
                                 "[glyph layer=g left=2 top=3]\nあい" + std::string(c.wait) + "\n[stop]\n");
        // The script must have stopped at its wait for the glyph check to mean anything.
        ASSERT_NE(engine.GetState(), EState::Running);
        std::shared_ptr<IDisplayObject> glyph = TreeLayer(engine, "g");
        ASSERT_NE(glyph, nullptr);
        EXPECT_EQ(glyph->GetVisible(), c.shown);
        if (!c.shown) continue;
        const TPoint<float> end = engine.CurrentTextLayer()->GlyphPoint(8);
        EXPECT_GT(end.x, 0);
        EXPECT_FLOAT_EQ(glyph->GetLeft(), end.x + 2);
        EXPECT_FLOAT_EQ(glyph->GetTop(), end.y + 3);
    }

    // Skipping hides it; the wait ends and the glyph goes with it.
    CKorvane& engine = Start("[lyc id=g width=8 height=8 color=FF0000]\n[chgmsg id=msg]\n"
                             "[glyph layer=g]\nあ[wait time=100]\n[debugprint data=\"waited\"]\n[wait se=none]\n"
                             "[wait time=100]\n[stop]\n");
    std::shared_ptr<IDisplayObject> glyph = TreeLayer(engine, "g");
    ASSERT_TRUE(glyph->GetVisible());
    // Control held for one frame skips the wait and hides the glyph.
    m_device.down.set(size_t(kKeyControl));
    RunTo(engine, m_frame + 1);
    EXPECT_FALSE(glyph->GetVisible());
    m_device.down.reset(size_t(kKeyControl));
    RunTo(engine, m_frame + 1);
    // After control is released a timed wait is still pending, and it shows the glyph.
    EXPECT_EQ(engine.GetState(), EState::Waiting);
    EXPECT_TRUE(glyph->GetVisible());
    RunTo(engine, m_frame + 8);  // 100 ms: the next timed wait shows it again
    ASSERT_TRUE(Logged("waited"));
    EXPECT_EQ(engine.GetState(), EState::Waiting);
    EXPECT_TRUE(glyph->GetVisible());
    RunTo(engine, m_frame + 8);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
}

TEST_F(CBacklogTagsTest, ABoundBacklogEntersAndLeavesTheShownTreeAtOnce) {
    // The box is flipped so that it is shown. The bound backlog, by contrast, must appear in the
    // fore children with no [flip] after [backloglayer].
    CKorvane& engine = Start("[lyc id=box width=4 height=4 color=FF0000]\n[flip]\n"
                             "[chgmsg id=msg]\nあ[@]\n[rp]\nい[@]\n[rp]\n[backloglayer id=ui.log bind=1]\n[stop]\n");
    Press(engine, kKeyReturn);
    Press(engine, kKeyReturn);
    CLayerSet& root = *engine.Stage()->GetRoot();
    // The dotted id creates the group "ui", with the backlog as its child "log".
    ASSERT_EQ(Shown(root).count("ui"), 1u) << "shown without a flip";
    auto group = std::dynamic_pointer_cast<CLayerSet>(Shown(root).at("ui"));
    ASSERT_NE(group, nullptr);
    ASSERT_EQ(Shown(*group).count("log"), 1u);
    // Two pages were written, and the newest one, index 1, is drawn.
    EXPECT_EQ(engine.Backlog().DisplayedMax(), 1) << "updated as a shown layer";

    // bind=0 of a name that is not the backlog leaves that layer alone.
    Tag(engine, "backloglayer", {{"id", "box"}, {"bind", "0"}});
    EXPECT_EQ(Shown(root).count("box"), 1u);
    // Unbinding removes "log" from both the fore and the back children, and the backlog stops
    // being displayed.
    Tag(engine, "backloglayer", {{"id", "ui.log"}, {"bind", "0"}});
    EXPECT_EQ(Shown(*group).count("log"), 0u);
    EXPECT_EQ(group->GetBackChildren().count("log"), 0u);
    EXPECT_FALSE(engine.Backlog().IsDisplayed());
}

TEST_F(CBacklogTagsTest, PageModeIsDrawnInsideTheGroupTheBacklogTagNamed) {
    CKorvane& engine = Start(
        "[lyc id=frame.bg width=8 height=8 color=FF0000]\n[lyprop id=frame left=40 top=30]\n"
        "[lyc id=box width=8 height=8 color=FF0000]\n[flip]\n[chgmsg id=msg]\n[backlog allow=1 layer=frame]\n"
        "あ[@]\n[rp]\nい[@]\n[stop]\n");
    Press(engine, kKeyReturn);
    Press(engine, kKeyUp);
    ASSERT_EQ(engine.GetState(), EState::Backlog);
    auto frame = std::dynamic_pointer_cast<CLayerSet>(TreeLayer(engine, "frame"));
    ASSERT_NE(frame, nullptr);
    ASSERT_EQ(Shown(*frame).count("backlog"), 1u);
    auto entry = std::dynamic_pointer_cast<CLayerSet>(Shown(*frame).at("backlog"));
    std::shared_ptr<CTextLayer> view = engine.MessageLayers().layers["backlog"].layer;
    ASSERT_NE(entry, nullptr);
    // The group's fore page is the backlog's own text layer itself, not a copy.
    EXPECT_EQ(&entry->GetForePage(), static_cast<IDisplayObject*>(view.get()));
    // The stage no longer draws it over the picture; the tree draws it
    // where the group is.
    EXPECT_TRUE(engine.Stage()->IsMessageLayerHidden("backlog"));
    // World matrices include the stage's game-to-picture scale.
    const CMatrix2D& base = engine.Stage()->GetContext()->GetBaseMatrix();
    // The view's world origin must equal the base matrix applied to the group's position (40, 30).
    const TPoint<float> origin = view->GetWorld().Apply(0, 0);
    EXPECT_FLOAT_EQ(origin.x, base.Apply(40, 30).x);
    EXPECT_FLOAT_EQ(origin.y, base.Apply(40, 30).y);
    EXPECT_GT(origin.x, 0);
    EXPECT_EQ(view->GetCharCount(), 1);
    // Escape takes the entry out of the group and hands the layer back to the stage.
    Press(engine, kKeyEscape);
    ASSERT_EQ(engine.GetState(), EState::ClickWait);
    EXPECT_EQ(Shown(*frame).count("backlog"), 0u);
    EXPECT_EQ(frame->GetBackChildren().count("backlog"), 0u);
    EXPECT_FALSE(engine.Stage()->IsMessageLayerHidden("backlog"));
    EXPECT_FALSE(Logged("cannot hold"));

    // A layer that is not a group, or none at all: the backlog shows over
    // the picture and the author is told.
    for (const char* holder : {"box", "nothing"}) {
        SCOPED_TRACE(holder);
        ClearLines();
        Tag(engine, "backlog", {{"allow", "1"}, {"layer", holder}});
        Press(engine, kKeyUp);
        ASSERT_EQ(engine.GetState(), EState::Backlog);
        EXPECT_TRUE(Logged("cannot hold the backlog"));
        EXPECT_FALSE(engine.Stage()->IsMessageLayerHidden("backlog"));
        const TPoint<float> over = view->GetWorld().Apply(0, 0);
        EXPECT_FLOAT_EQ(over.x, base.Apply(0, 0).x);
        EXPECT_FLOAT_EQ(over.y, base.Apply(0, 0).y);
        Press(engine, kKeyEscape);
    }
}

TEST_F(CBacklogTagsTest, DraggingAShownPageScrollsTheBoundBacklogWithinItsRange) {
    std::string script = "[fontdefault left=0 top=0 width=200 height=100 size=20 rubysize=0]\n[chgmsg id=msg]\n";
    // Twelve one-character pages in a 200 × 100 box at size 20 take more height than the box has,
    // so the backlog can scroll.
    for (int i = 0; i < 12; ++i) script += "あ[rp]\n";
    // A large client size keeps every pointer position below inside the window, so no press is
    // lost at the edge.
    m_device.clientSize = {10000, 10000};  // every point below is inside the window
    CKorvane& engine = Start(script + "[backloglayer id=log bind=1]\n[stop]\n");
    RunTo(engine, 3);
    // The pointer at a game point: the window shows the game scaled by the
    // stage's fit (800 × 600 on 320 × 240 here).
    const CMatrix2D base = engine.Stage()->GetContext()->GetBaseMatrix();
    // Converts a game point to window pixels through the base matrix, rounding to whole pixels.
    auto pointAt = [this, &base](float x, float y) {
        const TPoint<float> window = base.Apply(x, y);
        m_device.mouse = {int(std::lround(window.x)), int(std::lround(window.y))};
    };
    CBackLog& backlog = engine.Backlog();
    ASSERT_EQ(backlog.PageCount(), 12u);
    // ScrollMax is the top offset that shows the newest page at the bottom. It is negative, and
    // the view starts there.
    const float bottom = backlog.ScrollMax();
    ASSERT_LT(bottom, -200) << "the pages do not fit: there is something to scroll";
    EXPECT_FLOAT_EQ(backlog.GetTop(), bottom);
    const CBackLog::CPage& newest = backlog.Page(11);
    const float x = newest.view.left + 10;
    const float y = newest.view.top + bottom + 10;

    // Beside the pages the button does nothing to the view.
    pointAt(newest.view.left + newest.view.width + 20, y);
    m_device.down.set(size_t(kKeyLeftButton));
    RunTo(engine, m_frame + 1);
    pointAt(newest.view.left + newest.view.width + 20, y + 40);
    RunTo(engine, m_frame + 1);
    m_device.down.reset(size_t(kKeyLeftButton));
    RunTo(engine, m_frame + 1);
    EXPECT_FALSE(backlog.IsDragging());
    EXPECT_FLOAT_EQ(backlog.GetTop(), bottom);

    pointAt(x, y);
    m_device.down.set(size_t(kKeyLeftButton));
    RunTo(engine, m_frame + 1);
    EXPECT_TRUE(backlog.IsDragging());
    EXPECT_FLOAT_EQ(backlog.GetTop(), bottom);
    // Dragging 30 pixels down moves the top by exactly 30, from bottom to bottom + 30.
    pointAt(x, y + 30);
    RunTo(engine, m_frame + 1);
    EXPECT_FLOAT_EQ(backlog.GetTop(), bottom + 30);
    // No further than the oldest page at the top, or the newest at the bottom.
    pointAt(x, y + 5000);
    RunTo(engine, m_frame + 1);
    EXPECT_FLOAT_EQ(backlog.GetTop(), 0);
    EXPECT_EQ(backlog.DisplayedMin(), 0) << "the oldest page is drawn";
    pointAt(x, 0);
    RunTo(engine, m_frame + 1);
    EXPECT_FLOAT_EQ(backlog.GetTop(), bottom);
    EXPECT_EQ(backlog.DisplayedMax(), 11);
    // The release is outside the range, so the top stays clamped. A later move with the button up
    // no longer scrolls.
    pointAt(x, y - 10);
    m_device.down.reset(size_t(kKeyLeftButton));
    RunTo(engine, m_frame + 1);
    EXPECT_FALSE(backlog.IsDragging());
    EXPECT_FLOAT_EQ(backlog.GetTop(), bottom) << "released past the bottom: it stays there";
    pointAt(x, y + 50);
    RunTo(engine, m_frame + 1);
    EXPECT_FLOAT_EQ(backlog.GetTop(), bottom);
}

TEST_F(CBacklogTagsTest, BackloglayerBindsTheBacklogIntoTheTree) {
    CKorvane& engine = Start(
        "[chgmsg id=msg]\nあ[@]\n[rp]\nい[@]\n[rp]\n[backloglayer id=log bind=1 set_margin_top=5]\n[flip]\n[stop]\n");
    Press(engine, kKeyReturn);
    Press(engine, kKeyReturn);
    ASSERT_NE(TreeLayer(engine, "log"), nullptr);
    RunTo(engine, m_frame + 2);
    EXPECT_EQ(engine.Backlog().DisplayedMax(), 1);
    EXPECT_FLOAT_EQ(engine.Backlog().marginTop, 5);
}

TEST_F(CBacklogTagsTest, TheBacklogsGameSaveFieldsRoundTrip) {
    CKorvane& engine = Start(
        "[chgmsg id=msg]\n[backlog allow=1 includefont=0 messagelayer=log hide=a,b layer=box]\n"
        "[writebacklog mode=0]\n[scetween mode=add type=backlog_up_in param=alpha diff=-255 time=100]\n"
        "[var name=s.backlog.annotation data=kept]\nあ[@]\n[rp backlog=1]\n[stop]\n");
    Press(engine, kKeyReturn);
    ASSERT_EQ(engine.Backlog().PageCount(), 1u);
    CSerializer writer(ESerialLayout::SaveFile, 256);
    // The second argument is true, so the pages are written as well as the settings.
    engine.SerializeBacklogFields(writer, true);
    const std::vector<uint8_t> payload = writer.Finish();

    CKorvane& loaded = StartOnStage("[stop]\n", 3);
    CSerializer reader(payload, ESerialLayout::SaveFile);
    loaded.DeserializeBacklogFields(reader);
    ASSERT_FALSE(reader.Failed()) << reader.Error();
    EXPECT_EQ(loaded.ReadingState().backlogLayer, "log");
    EXPECT_TRUE(loaded.ReadingState().backlogAllowed);
    EXPECT_FALSE(loaded.BacklogSettings().write);
    EXPECT_FALSE(loaded.BacklogSettings().includeFont);
    EXPECT_EQ(loaded.BacklogSettings().hideLayers, (std::vector<std::string>{"a", "b"}));
    // layer=box is recorded as the parent of the current message layer "msg".
    EXPECT_EQ(loaded.BacklogSettings().parents.at("msg"), "box");
    ASSERT_EQ(loaded.Backlog().PageCount(), 1u);
    EXPECT_EQ(loaded.Backlog().Page(0).annotation, "kept");
    EXPECT_EQ(loaded.Backlog().tweenLists["backlog_up_in"].size(), 1u);

    // Without the backlog the pages of the running game stay.
    CSerializer bare(ESerialLayout::SaveFile, 64);
    CKorvane third{SEngineConfig{}};
    // With false and a default-configured engine no pages are written, so loading this payload
    // keeps the one page already there.
    third.SerializeBacklogFields(bare, false);
    const std::vector<uint8_t> small = bare.Finish();
    CSerializer smallReader(small, ESerialLayout::SaveFile);
    loaded.DeserializeBacklogFields(smallReader);
    EXPECT_EQ(loaded.Backlog().PageCount(), 1u);
}

// What a load does with a page that had links: the page record replayed
// through the handlers with the restoring flag brings the links back,
// with the file the original tag defaulted to.
TEST_F(CBacklogTagsTest, AReplayedPageRecordHasWorkingLinksAgain) {
    const std::string script = "[chgmsg id=msg]\n[link label=yes]はい[/link][@]\n[stop]\n*yes\n"
                               "[debugprint data=\"chose yes\"]\n[stop]\n";
    CKorvane& saved = Start(script);
    // Copies the page record while the link page waits, as a save would.
    const std::vector<CScriptBlock> record = saved.MessageLayers().Current()->pageRecord;

    CKorvane& loaded = Start(script);
    // [rp] with the restoring flag clears the page before the replay.
    loaded.Dispatch(CScriptBlock("rp", 0), true);
    ClearLines();
    for (const CScriptBlock& tag : record) {
        // Every recorded tag except "@" is dispatched with the restoring flag; "@" is left out so
        // that the replay does not stop at a click wait.
        if (tag.GetName() != "@") loaded.Dispatch(tag, true);
    }
    auto* layer = dynamic_cast<CLinkableTextLayer*>(loaded.CurrentTextLayer().get());
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetLinks().size(), 1u);
    // The restored link covers both characters of はい.
    EXPECT_EQ(layer->GetLinks()[0]->chars.size(), 2u);
    // Replaying records nothing again.
    EXPECT_EQ(loaded.MessageLayers().Current()->pageRecord.size(), 0u);
    // The restored link's action runs the label from the defaulted file, so "chose yes" is
    // printed.
    layer->GetLinks()[0]->action();
    RunTo(loaded, m_frame + 2);
    EXPECT_THAT(Lines(), Contains(HasSubstr("chose yes")));
}

}  // namespace
}  // namespace korvane

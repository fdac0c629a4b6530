// The backlog, link, scene and exec tags on a software stage, the backlog mode of the reading state, the click-wait glyph and the backlog's game-save fields.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/korvane_layer.h"
#include "display/stage.h"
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

class CBacklogTagsTest : public CStageEngineTest {
protected:
    CKorvane& Start(const std::string& script) {
        CKorvane& engine = StartOnStage(script, 3);
        RunTo(engine, 1);
        return engine;
    }
    std::shared_ptr<IDisplayObject> TreeLayer(CKorvane& engine, const std::string& id) {
        return engine.Stage()->GetRoot()->FindChild(id);
    }
};

constexpr const char* kThreePages =
    "[chgmsg id=msg]\n[backlog allow=1]\n"
    "[var name=s.backlog.annotation data=one]\nあ[@]\n[rp]\n"
    "[var name=s.backlog.annotation data=two]\nいい[@]\n[rp]\n"
    "ううう[@]\n[debugprint data=\"resumed\"]\n[stop]\n";

TEST_F(CBacklogTagsTest, PagesAreWrittenAtEachPageEndUnlessSwitchedOff) {
    CKorvane& engine = Start(
        "[chgmsg id=msg]\nあ[@]\n[rp]\n[writebacklog mode=0]\nい[@]\n[rp]\n[rp backlog=1]\n"
        "[writebacklog mode=1]\n[rt][rp]\nう[@]\n[rp]\n"
        "[backloglayer get_page_size=f.n page=1 get_page_annotation=f.a]\n[stop]\n");
    for (int i = 0; i < 3; ++i) Press(engine, kKeyReturn);
    // あ and う; the page of い was not written and an empty page never is.
    EXPECT_EQ(Variable(engine, "f.n"), "2");
    ASSERT_EQ(engine.Backlog().PageCount(), 2u);
    EXPECT_EQ(engine.Backlog().Record(1)[0].FindAttribute("data") != nullptr, true);
    EXPECT_EQ(*engine.Backlog().Record(1)[0].FindAttribute("data"), "う");
    EXPECT_EQ(Variable(engine, "f.a"), "");
}

TEST_F(CBacklogTagsTest, TheUpKeyOpensTheBacklogWhichTurnsPagesAndClosesBackIntoTheWait) {
    CKorvane& engine = Start(kThreePages);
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
    EXPECT_EQ(view->GetCharCount(), 2);  // the newest page: いい
    Press(engine, kKeyUp);
    EXPECT_EQ(view->GetCharCount(), 1);
    EXPECT_EQ(engine.Backlog().DisplayedMin(), 0);
    Press(engine, kKeyDown);
    EXPECT_EQ(view->GetCharCount(), 2);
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

    CKorvane& other = Start("[chgmsg id=msg]\nあ[@]\n[rp]\nい[@]\n[stop]\n");
    Press(other, kKeyReturn);
    Press(other, kKeyUp);
    EXPECT_EQ(other.GetState(), EState::ClickWait);
}

TEST_F(CBacklogTagsTest, WithNothingToShowTheBacklogDoesNotOpen) {
    CKorvane& engine = Start("[chgmsg id=msg]\n[backlog allow=1]\nあ[@]\n[stop]\n");
    Press(engine, kKeyUp);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
}

TEST_F(CBacklogTagsTest, ExecRequestsTheBacklogAndSwitchesSkipAndAutoMode) {
    CKorvane& engine = Start(
        "[chgmsg id=msg]\n[backlog allow=1]\n[automode allow=1]\nあ[@]\n[rp]\n[exec command=backlog]\nい[@]\n[stop]\n");
    Press(engine, kKeyReturn);
    EXPECT_EQ(engine.GetState(), EState::Backlog);

    CKorvane& other = Start("[automode allow=1 stopbystop=0]\n[skip unread=1]\n[exec command=skip]\n[exec command=automode]\n"
                            "[var name=f.s data=$s.status.commandskip]\n[exec command=skip]\n[stop]\n");
    EXPECT_EQ(Variable(other, "f.s"), "1");
    EXPECT_EQ(Variable(other, "s.status.commandskip"), "0");
    EXPECT_EQ(Variable(other, "s.status.automode"), "1");
}

TEST_F(CBacklogTagsTest, LinksAreRecordedWithTheirFileAndTheirClickRunsTheLabel) {
    CKorvane& engine = Start("[chgmsg id=msg]\n[link label=yes]はい[/link][link]x[stop]\n*yes\n"
                             "[debugprint data=\"chose yes\"]\n[stop]\n");
    auto* layer = dynamic_cast<CLinkableTextLayer*>(engine.CurrentTextLayer().get());
    ASSERT_NE(layer, nullptr);
    RunTo(engine, 2);
    // The second "link" without "/link" ends when the lines are laid out
    // in the next frame.
    ASSERT_EQ(layer->GetLinks().size(), 2u);
    EXPECT_FALSE(layer->IsLinkOpen());
    const auto& record = engine.MessageLayers().Current()->pageRecord;
    ASSERT_GE(record.size(), 2u);
    EXPECT_EQ(record[1].GetName(), "link");
    EXPECT_EQ(*record[1].FindAttribute("file"), "main.iet");
    layer->GetLinks()[0]->action();
    RunTo(engine, 3);
    EXPECT_THAT(Lines(), Contains(HasSubstr("chose yes")));
}

TEST_F(CBacklogTagsTest, SceneOutHidesTheLayerAndSceneInShowsItAgain) {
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
    EXPECT_TRUE(glyph->GetVisible());
    EXPECT_FALSE(page->GetVisible());
    const TPoint<float> end = layer->GlyphPoint(8);
    EXPECT_GT(end.x, 0);
    EXPECT_FLOAT_EQ(glyph->GetLeft(), end.x + 2);
    EXPECT_FLOAT_EQ(glyph->GetTop(), end.y + 3);
    Press(engine, kKeyReturn);  // the wait before "rp": the page glyph
    EXPECT_FALSE(glyph->GetVisible());
    EXPECT_TRUE(page->GetVisible());
    Press(engine, kKeyReturn);  // stopped: the line glyph again
    EXPECT_TRUE(glyph->GetVisible());
    m_device.down.set(size_t(kKeyControl));  // control skip hides it
    RunTo(engine, m_frame + 1);
    EXPECT_FALSE(glyph->GetVisible());
    m_device.down.reset(size_t(kKeyControl));
    RunTo(engine, m_frame + 1);
    EXPECT_TRUE(glyph->GetVisible());
}

// A key handler called at the wait hides the glyph while it runs; its
// return to the wait shows it again (a game menu and a quick save do this).
TEST_F(CBacklogTagsTest, TheGlyphShowsAgainWhenAHandlerReturnsToTheWait) {
    CKorvane& engine = Start(
        "[lyc id=g width=8 height=8 color=FF0000]\n[chgmsg id=msg]\n[glyph layer=g]\n"
        "[setonpush key=113 label=handler call=1]\nあい[@]\n[stop]\n"
        "*handler\n[wait time=100]\n[return]\n");
    std::shared_ptr<IDisplayObject> glyph = TreeLayer(engine, "g");
    ASSERT_NE(glyph, nullptr);
    EXPECT_TRUE(glyph->GetVisible());
    Press(engine, 113);  // F2
    EXPECT_FALSE(glyph->GetVisible()) << "the handler runs: no wait, no glyph";
    RunTo(engine, m_frame + 12);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
    EXPECT_TRUE(glyph->GetVisible());
    EXPECT_FLOAT_EQ(glyph->GetLeft(), engine.CurrentTextLayer()->GlyphPoint(8).x);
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
    EXPECT_EQ(loaded.BacklogSettings().parents.at("msg"), "box");
    ASSERT_EQ(loaded.Backlog().PageCount(), 1u);
    EXPECT_EQ(loaded.Backlog().Page(0).annotation, "kept");
    EXPECT_EQ(loaded.Backlog().tweenLists["backlog_up_in"].size(), 1u);

    // Without the backlog the pages of the running game stay.
    CSerializer bare(ESerialLayout::SaveFile, 64);
    CKorvane third{SEngineConfig{}};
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
    const std::vector<CScriptBlock> record = saved.MessageLayers().Current()->pageRecord;

    CKorvane& loaded = Start(script);
    loaded.Dispatch(CScriptBlock("rp", 0), true);
    ClearLines();
    for (const CScriptBlock& tag : record) {
        if (tag.GetName() != "@") loaded.Dispatch(tag, true);
    }
    auto* layer = dynamic_cast<CLinkableTextLayer*>(loaded.CurrentTextLayer().get());
    ASSERT_NE(layer, nullptr);
    ASSERT_EQ(layer->GetLinks().size(), 1u);
    EXPECT_EQ(layer->GetLinks()[0]->chars.size(), 2u);
    // Replaying records nothing again.
    EXPECT_EQ(loaded.MessageLayers().Current()->pageRecord.size(), 0u);
    layer->GetLinks()[0]->action();
    RunTo(loaded, m_frame + 2);
    EXPECT_THAT(Lines(), Contains(HasSubstr("chose yes")));
}

}  // namespace
}  // namespace korvane

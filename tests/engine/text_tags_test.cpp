// The text tags on a software stage: message layers, printing, pages, ruby, fonts and the printed ime entry.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "display/stage.h"
#include "display/tween_table.h"
#include "engine/stage_engine_fixture.h"
#include "engine/expr/korvane_variables.h"
#include "engine/message_layers.h"
#include "gfx/software_renderer.h"
#include "input/fake_input_device.h"
#include "input/ime.h"
#include "platform/headless/headless_presenter.h"
#include "text/text_layer.h"

namespace korvane {
namespace {

using testing::Contains;
using testing::ElementsAre;
using testing::HasSubstr;
using testing_input::FrameTime;
using testing_input::KeyPress;
using testing_input::Text;

// A 320 × 240 stage; the default text style is narrowed by each script.
class CTextTagsTest : public CStageEngineTest {
protected:
    // Log level 3 is the default, so the messages checked below reach Lines().
    CKorvane& Start(const std::string& script, int level = 3) { return StartOnStage(script, level); }
    // Unlike RunTo, this neither renders nor advances m_frame, so callers pass explicit frame
    // numbers.
    void Frames(CKorvane& engine, int from, int to) {
        for (int frame = from; frame < to; ++frame) engine.Update(FrameTime(frame));
    }
    // Enter pressed for one frame (the advance role), then released.
    void PressEnter(CKorvane& engine, int frame) {
        // Setting m_frame first makes Press run frame `frame` with Enter down and `frame` + 1 with
        // it up, leaving m_frame at `frame` + 2.
        m_frame = frame;
        Press(engine, kKeyReturn);
    }
    std::vector<std::string> RecordNames(CKorvane& engine) {
        std::vector<std::string> names;
        for (const CScriptBlock& tag : engine.MessageLayers().Current()->pageRecord) {
            // Each tag in the current page record is shown as its name, plus "=data" when it has a
            // data attribute, so printed text appears as "print=…".
            names.push_back(tag.GetName() + (tag.HasAttribute("data") ? "=" + *tag.FindAttribute("data") : ""));
        }
        return names;
    }
};

TEST_F(CTextTagsTest, ChgmsgCreatesTheLayerAndPrintWaitsForAClick) {
    CKorvane& engine = Start("[chgmsg id=msg]\nこんにちは[@]\n[debugprint data=\"after\"]\n[stop]\n");
    Frames(engine, 0, 1);
    EXPECT_EQ(Variable(engine, "s.current_message_layer"), "msg");
    EXPECT_THAT(Lines(), Contains(HasSubstr("メッセージレイヤーが msg に変更されました。")));
    ASSERT_NE(engine.Stage()->FindMessageLayer("msg"), nullptr);
    std::shared_ptr<CTextLayer> layer = engine.CurrentTextLayer();
    ASSERT_NE(layer, nullptr);
    // The five kana are all laid out and all shown (display mark 5), yet the [@] holds the script
    // in a click wait before the debugprint runs.
    EXPECT_EQ(layer->GetCharCount(), 5);
    EXPECT_EQ(layer->GetDisplayMark(), 5);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
    EXPECT_THAT(Lines(), testing::Not(Contains(HasSubstr("after"))));
    PressEnter(engine, 1);
    EXPECT_THAT(Lines(), Contains(HasSubstr("after")));
    EXPECT_EQ(engine.GetState(), EState::Stopped);
}

TEST_F(CTextTagsTest, PrintWithoutAMessageLayerIsReported) {
    CKorvane& engine = Start("こんにちは\n[stop]\n");
    Frames(engine, 0, 1);
    EXPECT_THAT(Lines(), Contains(HasSubstr("chgmsg")));
}

TEST_F(CTextTagsTest, AFullPageWaitsStartsANewPageAndPrintsTheRest) {
    // Two lines of 24-pixel glyphs, four to a line: "一二三四五六七八" fills the page.
    CKorvane& engine = Start(
        "[fontdefault width=96 height=64 size=24 rubysize=0]\n[chgmsg id=msg]\n一二三四五六七八九十[@]\n[stop]\n");
    // Width 96 at 24 pixels fits four glyphs a line, and height 64 fits two lines (48) but not
    // three (72), so eight glyphs print and "九十" overflows.
    Frames(engine, 0, 1);
    std::shared_ptr<CTextLayer> layer = engine.CurrentTextLayer();
    EXPECT_EQ(layer->GetCharCount(), 8);
    EXPECT_EQ(Variable(engine, "s.overflowed"), "1");
    EXPECT_THAT(Lines(), Contains(HasSubstr("メッセージレイヤーがあふれました。(九十)")));
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
    // The overflow inserts its own wait, so the record is still the first page: chgmsg, the eight
    // printed glyphs and the wait.
    EXPECT_THAT(RecordNames(engine), ElementsAre("chgmsg", "print=一二三四五六七八", "@"));
    PressEnter(engine, 1);
    // "rp" cleared the page, the rest was printed, the script's own "@" waits.
    EXPECT_EQ(layer->GetCharCount(), 2);
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
    EXPECT_THAT(RecordNames(engine), ElementsAre("rp", "print=九十", "@"));
}

TEST_F(CTextTagsTest, TextThatCannotFitAnEmptyPageIsDroppedNotRepeated) {
    // A 10-pixel height cannot fit even one 24-pixel line; running three frames shows the text is
    // discarded rather than retried forever on a fresh page.
    CKorvane& engine = Start("[fontdefault width=96 height=10 size=24]\n[chgmsg id=msg]\n一二[stop]\n");
    Frames(engine, 0, 3);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
    EXPECT_EQ(engine.CurrentTextLayer()->GetCharCount(), 0);
}

TEST_F(CTextTagsTest, RubyGroupsBecomeOneBlockAndUnbalancedTagsAreReported) {
    CKorvane& engine = Start(
        "[chgmsg id=msg]\n[ruby text=\"かん\"]漢[ruby text=x][/ruby][/ruby]\n[stop]\n");
    Frames(engine, 0, 1);
    std::shared_ptr<CTextLayer> layer = engine.CurrentTextLayer();
    ASSERT_EQ(layer->GetLines()[0]->blocks.size(), 1u);
    EXPECT_EQ(layer->GetLines()[0]->blocks[0]->rubyChars.size(), 2u);
    EXPECT_THAT(Lines(), Contains(HasSubstr("rubyタグは二重にできません。")));
    EXPECT_THAT(Lines(), Contains(HasSubstr("対になるrubyタグが見つかりません。")));
}

TEST_F(CTextTagsTest, FontTagsEditTheStyleStack) {
    CKorvane& engine = Start(
        "[chgmsg id=msg]\n[font size=30]\n[font size=40 stack=0]\n[/font]\n"
        "[fontinit]\n[font color=0xFF0000]\n[/font]\n[stop]\n");
    Frames(engine, 0, 1);
    // The pop after the red font restores the white default colour.
    EXPECT_EQ(engine.CurrentTextLayer()->GetStyle().color, 0xFFFFFFu);
    EXPECT_EQ(engine.MessageLayers().Current()->fontStack.size(), 1u);
    // "stack=0" replaced the top, so the stack held [default, 40] and "/font" went back to the default.
    EXPECT_THAT(Lines(), testing::Not(Contains(HasSubstr("対になるfontタグが見つかりません。"))));
}

TEST_F(CTextTagsTest, FontWithStackZeroOnASingleRecordLeavesNothingToPop) {
    // stack=0 replaces the lone default record with size 30, so [/font] finds nothing to pop,
    // reports it, and the size stays 30.
    CKorvane& engine = Start("[chgmsg id=msg]\n[font size=30 stack=0]\n[/font]\n[stop]\n");
    Frames(engine, 0, 1);
    EXPECT_EQ(engine.CurrentTextLayer()->GetStyle().size, 30);
    EXPECT_THAT(Lines(), Contains(HasSubstr("対になるfontタグが見つかりません。")));
}

TEST_F(CTextTagsTest, ChgmsgStackReturnsToThePreviousLayer) {
    // The two pops return from b to a and then leave no layer; the third pop is reported and the
    // final [chgmsg] without an id creates a new layer.
    CKorvane& engine = Start("[chgmsg id=a]\n[chgmsg id=b]\n[/chgmsg]\n[/chgmsg]\n[/chgmsg]\n[chgmsg]\n[stop]\n");
    Frames(engine, 0, 1);
    EXPECT_THAT(Lines(), Contains(HasSubstr("対になるchgmsgタグが見つかりません。現在のメッセージレイヤーは  です。")));
    // Without "id" the name is a random number.
    const std::string name = Variable(engine, "s.current_message_layer");
    ASSERT_FALSE(name.empty());
    EXPECT_NE(name.find_first_of("0123456789"), std::string::npos);
    EXPECT_NE(engine.Stage()->FindMessageLayer(name), nullptr);
}

TEST_F(CTextTagsTest, LayeredMessageLayersJoinTheTree) {
    CKorvane& engine = Start("[chgmsg id=msg layered=1]\n[stop]\n");
    Frames(engine, 0, 1);
    // With layered=1 the layer is also reachable from the stage's root node by its id.
    EXPECT_NE(engine.Stage()->GetRoot()->FindChild("msg"), nullptr);
}

TEST_F(CTextTagsTest, SceneTweenListsShowTextWithTheirTweens) {
    CKorvane& engine = Start(
        "[chgmsg id=msg]\n[scetween mode=add type=in param=alpha diff=-255 time=100 delay=10]\n"
        "[scetween mode=add type=in param=nothing]\nあい[@]\n[stop]\n");
    Frames(engine, 0, 1);
    const auto& list = engine.MessageLayers().Current()->tweenLists["in"];
    ASSERT_EQ(list.size(), 2u);
    // The diff of -255 is stored divided by 255, giving -1.
    EXPECT_FLOAT_EQ(list[0].difference, -1.0f);
    EXPECT_FALSE(list[0].leave);
    // An unknown param is kept in the list as kTextTweenNone rather than dropped.
    EXPECT_EQ(list[1].property, kTextTweenNone);
    std::shared_ptr<CTextLayer> layer = engine.CurrentTextLayer();
    EXPECT_FALSE(layer->IsAppearanceDone());
    // The first click completes the appearance, the second ends the wait.
    PressEnter(engine, 1);
    EXPECT_TRUE(layer->IsAppearanceDone());
    EXPECT_EQ(engine.GetState(), EState::ClickWait);
    // Cutting the appearance short with a click sets s.clickskip.
    EXPECT_EQ(Variable(engine, "s.clickskip"), "1");
    PressEnter(engine, 3);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
}

TEST_F(CTextTagsTest, VarFunctionsReadTheCurrentPage) {
    CKorvane& engine = Start(
        "[fontdefault width=80 height=200 size=24 rubysize=0]\n[chgmsg id=msg]\n[font size=20]\n一二三四五[@]\n"
        "[var name=f.w system=get_message_layer_width]\n[var name=f.h system=get_message_layer_height]\n"
        "[var name=f.t system=get_message_tags id=msg allfont=1]\n[stop]\n");
    Frames(engine, 0, 1);
    PressEnter(engine, 1);
    // Five glyphs about 20 pixels wide do not fit 80 pixels: two lines of 20.
    std::shared_ptr<CTextLayer> layer = engine.CurrentTextLayer();
    // Line indexes start at 0, so 1 is the second line.
    ASSERT_EQ(layer->GetCurrentLine(), 1);
    EXPECT_EQ(Variable(engine, "f.w"), std::to_string(int(layer->GetTextWidth())));
    EXPECT_EQ(Variable(engine, "f.h"), "40");
    // Two font states (the default and size 20), then chgmsg, font, print and @.
    EXPECT_EQ(Variable(engine, "f.t.size"), "6");
    EXPECT_THAT(Variable(engine, "f.t.1"), HasSubstr("size,20,"));
    EXPECT_THAT(Variable(engine, "f.t.4"), HasSubstr("一二三四五"));
}

TEST_F(CTextTagsTest, ImeEntryIsPrintedIntoTheMessageLayer) {
    CKorvane& engine = Start(
        "[chgmsg id=msg]\n[ime default=\"ab\" varname=f.name]\n[debugprint data=\"$'entered '+f.name\"]\n[stop]\n");
    Frames(engine, 0, 1);
    EXPECT_EQ(engine.GetState(), EState::Waiting);
    ASSERT_NE(engine.Ime(), nullptr);
    std::shared_ptr<CTextLayer> layer = engine.CurrentTextLayer();
    // "ab" then the "_" marker, shown at once.
    EXPECT_EQ(layer->GetCharCount(), 3);
    EXPECT_TRUE(layer->GetLines()[0]->blocks[0]->chars[0]->IsShown());
    m_device.events.push_back(Text(EInputEventKind::TextInput, "c"));
    m_device.events.push_back(Text(EInputEventKind::TextEditing, "でs"));
    // Committed text "abc" (3) plus the composition "でs" (2) plus the marker gives six characters,
    // while only the committed part reaches f.name.
    Frames(engine, 1, 2);
    // "abc", the composition "でs", then "_".
    EXPECT_EQ(layer->GetCharCount(), 6);
    EXPECT_EQ(Variable(engine, "f.name"), "abc");
    // An empty composition clears the preedit, and key 13 (carriage return) commits, which ends
    // the entry by the next frame.
    m_device.events.push_back(Text(EInputEventKind::TextEditing, ""));
    m_device.events.push_back(KeyPress(13));
    Frames(engine, 2, 4);
    EXPECT_EQ(engine.Ime(), nullptr);
    EXPECT_THAT(Lines(), Contains(HasSubstr("entered abc")));
}

TEST_F(CTextTagsTest, ACommittedEntryDoesNotEndTheNextOne) {
    // The second ime tag runs in the frame of the first commit; the first
    // entry's clean-up at the next frame must leave the second alone.
    CKorvane& engine = Start("[chgmsg id=msg]\n[ime varname=f.a]\n[ime varname=f.b]\n[stop]\n");
    Frames(engine, 0, 1);
    m_device.events.push_back(KeyPress(13));
    // Enter commits f.a; frame 2 must still show the entry for f.b open and waiting.
    Frames(engine, 1, 3);
    ASSERT_NE(engine.Ime(), nullptr);
    EXPECT_FALSE(engine.Ime()->IsCommitted());
    EXPECT_EQ(engine.GetState(), EState::Waiting);
}

TEST_F(CTextTagsTest, ImeWithoutAMessageLayerIsReported) {
    CKorvane& engine = Start("[ime varname=f.name]\n[stop]\n");
    Frames(engine, 0, 1);
    // With no message layer the ime tag is refused, so the script runs on to [stop] and no entry
    // is left open.
    EXPECT_EQ(engine.GetState(), EState::Stopped);
    EXPECT_EQ(engine.Ime(), nullptr);
}

}  // namespace
}  // namespace korvane

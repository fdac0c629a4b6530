// The input tags: keyconfig, mouse and the ime text field.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "display/stage.h"
#include "display/text_field_view.h"
#include "engine/engine_fixture.h"
#include "engine/expr/korvane_variables.h"
#include "engine/expr/variant.h"
#include "gfx/software_renderer.h"
#include "input/fake_input_device.h"
#include "input/key_config.h"
#include "input/text_field.h"
#include "platform/headless/headless_presenter.h"

namespace korvane {
namespace {

using testing::ElementsAre;
using testing_input::CFakeInputDevice;
using testing_input::FrameTime;
using testing_input::KeyPress;
using testing_input::Text;

// Boots main.iet with a fake input device, so a test queues key and text events before the frames
// that read them.
class CInputTagsTest : public CEngineTest {
protected:
    CKorvane& Start(const std::string& script) {
        Write("main.iet", script);
        CKorvane& engine = Engine();
        engine.SetInputDevice(&m_device);
        EXPECT_FALSE(engine.Boot(false));
        return engine;
    }
    // Each frame number goes through FrameTime. Skipping from frame 2 to 70 moves the clock
    // forward without running the frames between.
    void Frames(CKorvane& engine, int from, int to) {
        for (int frame = from; frame < to; ++frame) engine.Update(FrameTime(frame));
    }
    std::string Variable(CKorvane& engine, const std::string& name) {
        CVariant* value = engine.Variables().Find(name);
        return value ? value->GetString() : "<none>";
    }

    CFakeInputDevice m_device;
};

TEST_F(CInputTagsTest, KeyConfigBindsKeysAndTheWheel) {
    CKorvane& engine = Start("[keyconfig role=0 keys=\"136,65\"]\n[keyconfig role=3]\n[keyconfig keys=13]\n[stop]\n");
    Frames(engine, 0, 1);
    const std::set<int32_t>* advance = engine.KeyConfig().GetKeys(0);
    ASSERT_NE(advance, nullptr);
    EXPECT_EQ(*advance, std::set<int32_t>{65});
    EXPECT_TRUE(engine.KeyConfig().HasWheelForward(0));
    EXPECT_FALSE(engine.KeyConfig().HasWheelBackward(0));
    const std::set<int32_t>* hide = engine.KeyConfig().GetKeys(3);
    // A role given without keys may have no entry or an empty set; both pass.
    EXPECT_TRUE(hide == nullptr || hide->empty());
    EXPECT_THAT(Lines(), ElementsAre("main.iet(3): [keyconfig keys=\"13\"] roleパラメータが必要です。"));
}

TEST_F(CInputTagsTest, MouseHidesAndShowsThePointer) {
    CKorvane& engine = Start("[mouse hide=1]\n[mouse hide=0]\n[stop]\n");
    Frames(engine, 0, 1);
    // Each mouse tag makes one cursor call, in script order: hide=1 passes false, hide=0 passes
    // true.
    EXPECT_THAT(m_device.cursorCalls, ElementsAre(false, true));
}

TEST_F(CInputTagsTest, ImeFieldWaitsForEnterAndStoresTheText) {
    CKorvane& engine = Start(
        "[ime type=field left=10 top=20 width=200 height=24 default=\"ab\" varname=f.name]\n"
        "[debugprint data=\"$'entered '+f.name\"]\n[stop]\n");
    // After one frame the ime tag holds the script in Waiting with the field open.
    Frames(engine, 0, 1);
    EXPECT_EQ(engine.GetState(), EState::Waiting);
    ASSERT_NE(engine.TextField(), nullptr);
    EXPECT_EQ(engine.TextField()->GetRect().left, 10);  // no stage: window pixels are game pixels
    // The default text starts with the caret before it, as in a native field.
    m_device.events.push_back(KeyPress(kKeyEnd));
    m_device.events.push_back(Text(EInputEventKind::TextInput, "c"));
    Frames(engine, 1, 2);
    // Enter before a second has passed is dropped, so a held key cannot commit.
    m_device.events.push_back(KeyPress(13));
    Frames(engine, 2, 3);
    EXPECT_EQ(engine.GetState(), EState::Waiting);
    // Frames 70 and 71 come well over a second after the field opened, so this Enter commits. The
    // text lands in f.name, the script prints it, and the field closes.
    m_device.events.push_back(KeyPress(13));
    Frames(engine, 70, 72);
    EXPECT_EQ(Variable(engine, "f.name"), "abc");
    EXPECT_THAT(Lines(), ElementsAre("main.iet(2): entered abc"));
    EXPECT_EQ(engine.TextField(), nullptr);
}

// On a stage the open field is drawn as a UI control at its window
// rectangle (here inside letter-box bars), and goes with the field.
TEST_F(CInputTagsTest, ImeFieldIsAStageControlWhileOpen) {
    Write("main.iet", "[ime type=field left=10 top=20 width=200 height=24 varname=f.name]\n[stop]\n");
    CKorvane& engine = Engine();
    auto renderer = std::make_shared<CSoftwareRenderer>();
    // The window is 640x400 against the game size, so the game is scaled and letter-boxed, and the
    // field's rectangle below is in window pixels.
    ASSERT_FALSE(renderer->Initialise(std::make_shared<CHeadlessPresenter>(), 640, 400));  // game 800x600
    engine.SetRenderer(renderer);
    engine.SetInputDevice(&m_device);
    ASSERT_FALSE(engine.Boot(false));
    Frames(engine, 0, 1);
    // One render draws the field into the back buffer whose pixels are read below.
    engine.Render();
    ASSERT_NE(engine.Stage(), nullptr);
    ASSERT_NE(engine.TextField(), nullptr);
    EXPECT_NE(engine.Stage()->FindControl(CTextFieldView::kControlId), nullptr);
    const TRect<int> rect = engine.TextField()->GetRect();
    const SStageLayout& layout = engine.Stage()->GetLayout();
    // The game rectangle is scaled and shifted by the letter-box offset, so left 10 becomes 10 *
    // scale + offsetX, truncated to int.
    EXPECT_EQ(rect.left, int(10 * layout.scale + layout.offsetX));
    // Only the low 24 bits are compared, so the alpha of a back buffer pixel cannot change the
    // result.
    const auto rgb = [&](int x, int y) { return uint32_t(renderer->GetBackBuffer().GetPixel({x, y})) & 0xFFFFFFu; };
    EXPECT_EQ(rgb(rect.left, rect.top), CTextFieldView::kBorderColour);
    EXPECT_EQ(rgb(rect.right, rect.bottom), CTextFieldView::kBorderColour);
    // The pixel just outside the left edge is not border colour, so the border lies exactly on the
    // rectangle's edge.
    EXPECT_NE(rgb(rect.left - 1, rect.top + 1), CTextFieldView::kBorderColour);
    // Enter at frame 70 is past the one-second guard. It closes the field, and the stage control
    // goes with it.
    m_device.events.push_back(KeyPress(13));
    Frames(engine, 70, 72);
    EXPECT_EQ(engine.TextField(), nullptr);
    EXPECT_EQ(engine.Stage()->FindControl(CTextFieldView::kControlId), nullptr);
}

}  // namespace
}  // namespace korvane

// The slider, uidel and anime tags on a software stage: the variable a
// drag writes, the animation layers they build and their errors.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "display/anime_layer.h"
#include "display/korvane_layer.h"
#include "display/slider_layer.h"
#include "display/stage.h"
#include "gfx/png_writer.h"
#include "gfx/surface.h"
#include "stage_engine_fixture.h"

namespace korvane {

namespace {

using testing::HasSubstr;

class CUiTagsTest : public CStageEngineTest {
protected:
    // Each step is a precondition of the tests: the renderer and the images must exist before a
    // script names them. A fatal ASSERT here stops SetUp, so no test body runs on a half-built
    // stage.
    void SetUp() override {
        CStageEngineTest::SetUp();
        // The engine's default game size, so window and game pixels agree.
        ASSERT_FALSE(m_renderer->Initialise(std::make_shared<CHeadlessPresenter>(), 800, 600));
        // Matching the client area to the 800×600 stage makes the mouse coordinates set in the
        // tests the same as stage coordinates.
        m_device.clientSize = {800, 600};
        // The track is 110 pixels wide and the knob 10, which leaves the 100 pixels of travel that
        // the slider test computes with.
        Image("track.png", 110, 10, 0xFF204080);
        Image("knob.png", 10, 10, 0xFFFFFFFF);
        Image("a.png", 8, 8, 0xFFFF0000);
        Image("b.png", 8, 8, 0xFF00FF00);
        Image("m.png", 8, 8, 0xFF000000);
    }
    // Writes a solid-coloured PNG of the given size under `name`, so a script can load it by that
    // name.
    void Image(const std::string& name, int width, int height, uint32_t colour) {
        CSurface surface;
        ASSERT_FALSE(surface.Create(width, height, ISurface::kPixelBits32Opaque, 0));
        surface.Fill(colour);
        ASSERT_FALSE(WritePng(name, surface));
    }
    // The animation layer at `id` (its fore page); null when there is none.
    CAnimationLayer* Animation(CKorvane& engine, const std::string& id) {
        // FindChild resolves the id from the root. The first cast yields null for a missing id or
        // for a layer that is not a CKorvaneLayer. The second yields null when the fore page is
        // not an animation.
        auto layer = std::dynamic_pointer_cast<CKorvaneLayer>(engine.Stage()->GetRoot()->FindChild(id));
        return layer ? dynamic_cast<CAnimationLayer*>(&layer->GetForePage()) : nullptr;
    }
    // A substring search over every logged line, for tests that only need to know a report
    // appeared somewhere rather than its count or position.
    bool Logged(const std::string& text) const {
        for (const std::string& line : Lines()) {
            if (line.find(text) != std::string::npos) return true;
        }
        return false;
    }
};

// The handle starts at the track's left plus value × travel ÷ range: 20 + 500 × 100 ÷ 1000 = 70.
// Its 10-pixel knob therefore spans 70 to 80, and the press at x 75 lands on it.
TEST_F(CUiTagsTest, DraggingTheSliderWritesItsVariable) {
    CKorvane& engine = StartOnStage(
        "[var name=f.vol data=500]\n"
        "[slider id=1 x=20 y=30 width=110 background_path=track.png controller_path=knob.png "
        "var_min=0 var_max=1000 var_name=f.vol]\n[stop]\n",
        2);
    RunTo(engine, 1);
    auto slider = std::dynamic_pointer_cast<CUISlider>(engine.Stage()->FindControl(1));
    ASSERT_NE(slider, nullptr);
    EXPECT_FLOAT_EQ(slider->GetHandle().GetLeft(), 70);  // 20 + 500 × 100 ÷ 1000
    // Press on the handle, then move right by 20 pixels.
    m_device.mouse = {75, 35};
    m_device.down.set(size_t(kKeyLeftButton));
    // Each RunTo step lets the engine see one change of mouse state in turn: press, then move,
    // then release.
    RunTo(engine, 2);
    m_device.mouse = {95, 35};
    RunTo(engine, 3);
    m_device.down.reset(size_t(kKeyLeftButton));
    // After the release, 70.5 of the 100 pixels, scaled to the 0–1000 range, gives the 705 read
    // back below.
    RunTo(engine, 4);
    // 95.5 − 5 − 20 = 70.5 of a 100-pixel track.
    EXPECT_EQ(Variable(engine, "f.vol"), "705");
    EXPECT_TRUE(Lines().empty());
}

// Slider 1 has no width, and slider 2 names an image that was never written. Each is rejected at
// its own tag, which gives exactly two copies of the same report and no control under either id.
TEST_F(CUiTagsTest, SliderWithoutSizeOrImageIsReportedAndNotKept) {
    CKorvane& engine = StartOnStage(
        "[slider id=1 x=0 y=0 background_path=track.png controller_path=knob.png var_max=10 var_name=f.v]\n"
        "[slider id=2 x=0 y=0 width=1 background_path=none.png controller_path=knob.png var_max=10 var_name=f.v]\n"
        "[stop]\n",
        2);
    RunTo(engine, 1);
    EXPECT_EQ(engine.Stage()->FindControl(1), nullptr);
    EXPECT_EQ(engine.Stage()->FindControl(2), nullptr);
    int reports = 0;
    for (const std::string& line : Lines()) reports += line.find("パラメータが不足しているか、間違っています。") != std::string::npos;
    EXPECT_EQ(reports, 2);
}

// The uidel with the unknown id 9 must neither remove slider 4 nor log anything. The second uidel,
// dispatched directly after the script stops, is the one that removes it.
TEST_F(CUiTagsTest, UidelRemovesTheSliderAndIgnoresUnknownIds) {
    CKorvane& engine = StartOnStage(
        "[slider id=4 x=0 y=0 width=1 background_path=track.png controller_path=knob.png var_max=10 var_name=f.v]\n"
        "[uidel id=9]\n[stop]\n",
        2);
    RunTo(engine, 1);
    EXPECT_NE(engine.Stage()->FindControl(4), nullptr);
    CScriptBlock remove("uidel", 0);
    remove.SetAttribute("id", "4");
    engine.Dispatch(remove, false);
    EXPECT_EQ(engine.Stage()->FindControl(4), nullptr);
    EXPECT_TRUE(Lines().empty());
}

// mode=init opens the timeline with a.png at time 0, add appends b.png at 100, and end closes it
// at 200, so the frame map holds three keys.
TEST_F(CUiTagsTest, AnimeBuildsATimelineThatTheClockWalks) {
    CKorvane& engine = StartOnStage(
        "[anime id=walk mode=init file=a.png left=10 top=20 loop=1]\n"
        "[anime id=walk mode=add file=b.png time=100]\n"
        "[anime id=walk mode=end time=200]\n[flip]\n[stop]\n",
        2);
    RunTo(engine, 1);
    CAnimationLayer* animation = Animation(engine, "walk");
    ASSERT_NE(animation, nullptr);
    EXPECT_EQ(animation->GetFrames().size(), 3u);
    // The end entry at 200 holds no image; it only marks where the timeline ends.
    EXPECT_EQ(animation->GetFrames().at(200), nullptr) << "the end marker";
    EXPECT_EQ(animation->GetLoop(), 1);
    // Each frame carries its own place, anchored at its centre.
    auto first = std::dynamic_pointer_cast<CLayer>(animation->GetFrames().at(0));
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(first->GetLeft(), 10);
    EXPECT_EQ(first->GetTop(), 20);
    // The anchor is the centre of the 8×8 image: 8 ÷ 2 = 4.
    EXPECT_EQ(first->GetAnchorX(), 4);
    EXPECT_TRUE(Lines().empty());
}

// Each bad tag adds one line, in script order. The file for x and the mask for y are missing, so
// neither layer is kept. z is added to without an init. plain exists, but as an lyc layer rather
// than an animation. x mode=play is reported as a bad mode even though x was never created.
TEST_F(CUiTagsTest, AnimeErrors) {
    CKorvane& engine = StartOnStage(
        "[anime id=x mode=init file=none.png]\n"
        "[anime id=y mode=init file=a.png mask=none.png]\n"
        "[anime id=z mode=add file=a.png time=10]\n"
        "[lyc id=plain file=a.png]\n"
        "[anime id=plain mode=end time=10]\n"
        "[anime id=x mode=play]\n[stop]\n",
        2);
    RunTo(engine, 1);
    EXPECT_EQ(engine.Stage()->GetRoot()->FindChild("x"), nullptr);
    EXPECT_EQ(engine.Stage()->GetRoot()->FindChild("y"), nullptr);
    // Exactly five reports are checked by position, so the order of the lines follows the order of
    // the tags.
    ASSERT_EQ(Lines().size(), 5u);
    EXPECT_THAT(Lines()[0], HasSubstr("指定されたファイルは見つからないか、非対応形式です。"));
    EXPECT_THAT(Lines()[1], HasSubstr("指定されたファイルは見つからないか、非対応形式です。"));
    EXPECT_THAT(Lines()[2], HasSubstr("指定されたアニメーションが見つかりません。"));
    EXPECT_THAT(Lines()[3], HasSubstr("指定されたアニメーションが見つかりません。"));
    EXPECT_THAT(Lines()[4], HasSubstr("modeパラメータが不正です。"));
}

TEST_F(CUiTagsTest, AnimeInitReplacesTheLayerAndAnimedelRemovesIt) {
    CKorvane& engine = StartOnStage(
        "[lyc id=a.b file=a.png]\n"
        "[anime id=a mode=init file=b.png]\n[flip]\n"
        "[var name=f.first data=1]\n[stop]\n",
        2);
    RunTo(engine, 1);
    EXPECT_NE(Animation(engine, "a"), nullptr);
    EXPECT_EQ(engine.Stage()->GetRoot()->FindChild("a.b"), nullptr);
    // An animedel with no id matches no layer, and it is reported as a missing layer rather than
    // ignored.
    engine.Dispatch(CScriptBlock("animedel", 0), false);  // no id: nothing there
    EXPECT_TRUE(Logged("指定されたレイヤーが見つかりません。"));
    CScriptBlock remove("animedel", 0);
    remove.SetAttribute("id", "a");
    engine.Dispatch(remove, false);
    EXPECT_EQ(engine.Stage()->GetRoot()->FindChild("a"), nullptr);
}

// Dotted ids build a tree: g.c and g.w imply a parent g. That is why the full list has four
// entries, although only three layers are named.
TEST_F(CUiTagsTest, GetLayerInfoReadsTheLayerTree) {
    CKorvane& engine = StartOnStage(
        "[lyc id=bg file=a.png left=3 top=4 alpha=128 xscale=150 rotate=30]\n"
        "[lyc id=g.c file=b.png visible=0]\n"
        "[anime id=g.w mode=init file=a.png]\n"
        "[var name=f.before system=get_layer_info id=bg]\n[flip]\n"
        "[var name=f.one system=get_layer_info id=bg]\n"
        "[var name=f.all system=get_layer_info]\n"
        "[var name=f.map system=get_layer_info style=map]\n"
        "[var name=f.none system=get_layer_info id=nothing]\n[stop]\n",
        2);
    RunTo(engine, 1);
    // Properties are read from what is shown: the new ones after the flip.
    EXPECT_EQ(Variable(engine, "f.before.left"), "0");
    EXPECT_EQ(Variable(engine, "f.one.left"), "3");
    EXPECT_EQ(Variable(engine, "f.one.top"), "4");
    // The width is the loaded image's 8 pixels. yscale was never set, so it reads its default of
    // 100.
    EXPECT_EQ(Variable(engine, "f.one.width"), "8");
    EXPECT_EQ(Variable(engine, "f.one.alpha"), "128");
    EXPECT_EQ(Variable(engine, "f.one.xscale"), "150");
    EXPECT_EQ(Variable(engine, "f.one.yscale"), "100");
    EXPECT_EQ(Variable(engine, "f.one.rotate"), "30");
    EXPECT_EQ(Variable(engine, "f.one.visible"), "1");
    // Each layer before what lies inside it, siblings in drawing order.
    EXPECT_EQ(Variable(engine, "f.all.size"), "4");
    EXPECT_EQ(Variable(engine, "f.all.0.id"), "bg");
    EXPECT_EQ(Variable(engine, "f.all.1.id"), "g");
    EXPECT_EQ(Variable(engine, "f.all.2.id"), "g.c");
    EXPECT_EQ(Variable(engine, "f.all.2.visible"), "0");
    EXPECT_EQ(Variable(engine, "f.all.3.id"), "g.w");
    EXPECT_EQ(Variable(engine, "f.all.3.width"), "8");
    // With style=map, entries are keyed by id instead of by index, so the dotted id g.c becomes
    // part of the variable path.
    EXPECT_EQ(Variable(engine, "f.map.g.c.visible"), "0");
    EXPECT_EQ(Variable(engine, "f.none.left"), "<none>");
}

}  // namespace

}  // namespace korvane

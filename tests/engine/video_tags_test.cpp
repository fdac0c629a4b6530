// The video tag on a headless software stage: a movie layer replayed from a
// save (the restoring flag) is rebuilt and plays, a movie replaces what stood
// at its id, and a window button ends a full-window movie.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>

#include "display/korvane_layer.h"
#include "display/stage.h"
#include "engine/stage_engine_fixture.h"
#include "movie_gen.h"

namespace korvane {
namespace {

class CVideoTagsTest : public CStageEngineTest {
protected:
    // Writes a 32 by 16 movie at 30 frames a second whose frames all differ, with a keyframe at
    // every frame; the tags below name it without its .ogv ending.
    void WriteMovie(const std::string& name, int frames) {
        moviegen::SMovie movie;
        movie.width = 32;
        movie.height = 16;
        movie.rate = 30;
        movie.frames = moviegen::DistinctFrames(frames);
        Write(name, moviegen::TheoraBytes(movie, {.keyframeInterval = 1}));
    }
    // Looks the id up under the stage root and casts it; the result is null when nothing stands
    // there or it is no CKorvaneLayer.
    std::shared_ptr<CKorvaneLayer> Layer(CKorvane& engine, const std::string& id) {
        return std::dynamic_pointer_cast<CKorvaneLayer>(engine.Stage()->GetRoot()->FindChild(id));
    }
    static CScriptBlock VideoTag(const std::string& id, const std::string& file) {
        CScriptBlock tag("video", 1);
        tag.SetAttribute("id", id);
        tag.SetAttribute("file", file);
        return tag;
    }
};

TEST_F(CVideoTagsTest, AReplayedVideoTagRebuildsAPlayingMovieLayer) {
    WriteMovie("clip.ogv", 6);
    CKorvane& engine = StartOnStage("[stop]\n", 2);
    m_render = true;
    RunTo(engine, 1);
    // Dispatched with true while the script sits at its [stop], so the layer exists only because
    // this replayed tag rebuilt it.
    engine.Dispatch(VideoTag("m", "clip"), true);
    std::shared_ptr<CKorvaneLayer> layer = Layer(engine, "m");
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->IsAnimatorPlaying());
    std::shared_ptr<ISurface> image = layer->GetImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->GetWidth(), 32);
    // The anchor is the picture's centre.
    EXPECT_FLOAT_EQ(layer->GetAnchorX(), 16.0f);
    // Half of the movie's height of 16, as 16 above is half of its width of 32.
    EXPECT_FLOAT_EQ(layer->GetAnchorY(), 8.0f);
    engine.Dispatch(CScriptBlock("flip", 2), false);
    RunTo(engine, 40);
    EXPECT_FALSE(layer->IsAnimatorPlaying());  // six frames at 30 a second are over
    // The message is streamed only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(Lines().empty()) << Lines().front();
}

TEST_F(CVideoTagsTest, AMovieReplacesTheLayerAndItsSubtreeAtItsId) {
    WriteMovie("clip.ogv", 3);
    CKorvane& engine = StartOnStage(
        "[lyc id=m width=8 height=8 color=ff0000]\n[lyc id=m.child width=4 height=4 color=00ff00]\n"
        "[video id=m file=clip]\n[stop]\n",
        2);
    RunTo(engine, 1);
    std::shared_ptr<CKorvaneLayer> layer = Layer(engine, "m");
    ASSERT_TRUE(layer);
    EXPECT_TRUE(layer->GetAnimator() != nullptr);
    // The old layer's child m.child is gone from the stage: the movie took the id and dropped the
    // subtree.
    EXPECT_FALSE(engine.Stage()->GetRoot()->FindChild("m.child"));
}

TEST_F(CVideoTagsTest, AWindowButtonEndsAFullWindowMovie) {
    WriteMovie("intro.ogv", 60);
    CKorvane& engine = StartOnStage(
        "[setonwindowbutton label=closed]\n[video file=intro skip=0]\n[stop]\n*closed\n[debugprint data=closed]\n"
        "[stop]\n",
        2);
    RunTo(engine, 3);
    // Sixty frames at 30 a second last two seconds, so the full-window movie still holds the
    // engine in its video state.
    EXPECT_EQ(engine.GetState(), EState::Video);
    EXPECT_TRUE(engine.OfferWindowButton(0));
    RunTo(engine, 5);
    EXPECT_EQ(engine.GetState(), EState::Stopped);
    // The debugprint sits on the script's fifth line, after setonwindowbutton, video, stop and the
    // label, hence main.iet(5).
    EXPECT_NE(std::find(Lines().begin(), Lines().end(), "main.iet(5): closed"), Lines().end());
}

}  // namespace
}  // namespace korvane

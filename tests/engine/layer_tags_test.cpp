// The layer, layer event and tween tags run by the engine on a headless
// software stage: the tree they build, their errors, their waits and the
// completions of tweens.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include "display/display_object.h"
#include "display/korvane_layer.h"
#include "display/stage.h"
#include "display/tween_table.h"
#include "engine/korvane.h"
#include "fs/charset.h"
#include "fs/pack_file.h"
#include "gfx/png_writer.h"
#include "gfx/surface_manager.h"
#include "gfx/software_renderer.h"
#include "gfx/surface.h"
#include "platform/headless/headless_presenter.h"
#include "platform/headless/scripted_input_device.h"

namespace korvane {
namespace {

using testing::ElementsAre;
using testing::IsEmpty;

// The stage size, shared by the renderer, the engine configuration and the scripted input devices.
constexpr int kWidth = 64;
constexpr int kHeight = 48;

class CLayerTagsTest : public testing::Test {
protected:
    // Each test runs in its own temporary folder made current, so relative names such as main.iet
    // and pic.png resolve there; the file caches are cleared so files of an earlier test are not
    // reused.
    void SetUp() override {
        m_savedCwd = std::filesystem::current_path();
        std::string pattern = (std::filesystem::path(testing::TempDir()) / "korvane-layers-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        std::filesystem::current_path(m_folder);
        ClearFileCaches();
        // The tween table is process-wide: no test sees another's tweens.
        CTweenTable::Global().Clear();
        // Initialise returns false on success; the renderer is set up once and handed to every
        // engine the test starts.
        ASSERT_FALSE(m_renderer->Initialise(std::make_shared<CHeadlessPresenter>(), kWidth, kHeight));
    }
    void TearDown() override {
        // The engine goes first so its tweens end before the table is cleared, and the old
        // directory is restored before the folder is removed.
        m_engine.reset();
        CTweenTable::Global().Clear();
        std::filesystem::current_path(m_savedCwd);
        std::error_code ignored;
        std::filesystem::remove_all(m_folder, ignored);
        ClearFileCaches();
    }

    // A fresh engine on a kWidth x kHeight software stage, logging errors
    // into Lines(), booted on `script` as main.iet (no frame run yet).
    CKorvane& Start(const std::string& script, IInputDevice* input = nullptr) {
        // main.iet is rewritten for each start; clearing the caches makes the engine read the new
        // text.
        std::ofstream(std::filesystem::path(m_folder) / "main.iet", std::ios::binary) << script;
        ClearFileCaches();
        // The previous engine is destroyed before the table is cleared, and the log starts empty.
        m_engine.reset();
        CTweenTable::Global().Clear();
        m_lines.clear();
        SEngineConfig config;
        config.debugMode = 1;
        config.debugLevel = 2;
        config.gameDataPath = m_folder;
        config.saveDataPath = m_folder;
        config.width = kWidth;
        config.height = kHeight;
        m_engine = std::make_unique<CKorvane>(config);
        m_engine->SetLogOutput([this](const std::string& line) { m_lines.push_back(line); });
        if (input) m_engine->SetInputDevice(input);
        m_engine->SetRenderer(m_renderer);
        // EXPECT rather than ASSERT, since the function returns a reference.
        EXPECT_FALSE(m_engine->Boot(false));
        return *m_engine;
    }
    // Boots `script` and runs its first frame at time 0.
    CKorvane& Run(const std::string& script) {
        CKorvane& engine = Start(script);
        Frame(0);
        return engine;
    }
    // Destroys the engine and leaves the tween table as it is.
    void DestroyEngine() { m_engine.reset(); }
    // Render follows Update so the back buffer read by Rgb shows the frame.
    void Frame(uint32_t now) {
        m_engine->Update(now);
        m_engine->Render();
    }

    CStage& Stage() { return *m_engine->Stage(); }
    std::shared_ptr<CKorvaneLayer> Layer(const std::string& path) {
        // Null when no child has that dotted path or it is not a layer.
        return std::dynamic_pointer_cast<CKorvaneLayer>(Stage().GetRoot()->FindChild(path));
    }
    // A layer counts as shown once it is among the root's fore children, which happens at [flip].
    bool IsShown(const std::string& name) { return Stage().GetRoot()->GetForeChildren().count(name) == 1; }
    // The top byte is masked off, leaving red, green and blue.
    uint32_t Rgb(int x, int y) const { return uint32_t(m_renderer->GetBackBuffer().GetPixel({x, y})) & 0xFFFFFFu; }
    const std::vector<std::string>& Lines() const { return m_lines; }
    const std::string& Folder() const { return m_folder; }

private:
    // Text of scripts and messages is handled as UTF-8 for the whole test.
    CEngineCharsetScope m_charset{ECharset::Utf8};
    std::filesystem::path m_savedCwd;
    std::string m_folder;
    std::shared_ptr<CSoftwareRenderer> m_renderer = std::make_shared<CSoftwareRenderer>();
    std::unique_ptr<CKorvane> m_engine;
    std::vector<std::string> m_lines;
};

// ---- Errors

struct SErrorCase {
    std::string script;  // one line; an image layer "a" exists before it
    std::string error;   // the expected log line, or "" for none
};

TEST_F(CLayerTagsTest, ReportsMissingLayersAndImagesAndStaysSilentWhereTheTagsDo) {
    const std::string kFile = "指定されたファイルは見つからないか、非対応形式です。";
    const std::string kLayer = "指定されたレイヤーが見つかりません。";
    const SErrorCase cases[] = {
        {"[lyc id=b]", "[lyc id=\"b\"] " + kFile},
        {"[lyc id=b file=missing.png width=4 height=4]",
         "[lyc id=\"b\" file=\"missing.png\" width=\"4\" height=\"4\"] " + kFile},
        {"[lyc id=b width=0 height=4 color=ff0000]",
         "[lyc id=\"b\" width=\"0\" height=\"4\" color=\"ff0000\"] " + kFile},
        // "a" is an image layer, not a group: nothing can go below it.
        {"[lyc id=a.b width=1 height=1 color=0]", "[lyc id=\"a.b\" width=\"1\" height=\"1\" color=\"0\"] " + kLayer},
        {"[lydel id=nothere]", "[lydel id=\"nothere\"] " + kLayer},
        {"[animedel id=nothere]", "[animedel id=\"nothere\"] " + kLayer},
        {"[lyrename id=nothere to=b]", "[lyrename id=\"nothere\" to=\"b\"] " + kLayer},
        {"[lyprop id=nothere left=1]", "[lyprop id=\"nothere\" left=\"1\"] " + kLayer},
        {"[lyprop id=~nomessage left=1]", "[lyprop id=\"~nomessage\" left=\"1\"] " + kLayer},
        {"[lyevent id=nothere type=click mode=init]",
         "[lyevent id=\"nothere\" type=\"click\" mode=\"init\"] " + kLayer},
        {"[lydrag id=nothere]", "[lydrag id=\"nothere\"] " + kLayer},
        {"[lysave id=nothere file=x]", "[lysave id=\"nothere\" file=\"x\"] " + kLayer},
        {"[setonclick id=nothere label=x]", ""},
        {"[delonclick id=nothere]", ""},
        {"[lyevent id=a type=wheel mode=init]", ""},
        {"[lyevent id=a type=click mode=sometimes]", ""},
        {"[lytween id=nothere param=left to=5 time=10]", ""},
        {"[lytween id=a param=width to=5 time=10]", ""},
        {"[lytweendel id=nothere]", ""},
        {"[/tweenset]", ""},
    };
    for (const SErrorCase& c : cases) {
        SCOPED_TRACE(c.script);
        Run("[lyc id=a width=4 height=4 color=ff0000]\n" + c.script + "\n[stop]\n");
        if (c.error.empty()) {
            EXPECT_THAT(Lines(), IsEmpty());
        } else {
            EXPECT_THAT(Lines(), ElementsAre("main.iet(2): " + c.error));
        }
    }
}

// g.x makes g a group, which has no surface to save, so nothing is written.
TEST_F(CLayerTagsTest, SavingALayerWithoutAnImageReportsIt) {
    Run("[lyc id=g.x width=1 height=1 color=ff0000]\n[lysave id=g file=out]\n[stop]\n");
    EXPECT_THAT(Lines(),
                ElementsAre("main.iet(2): [lysave id=\"g\" file=\"out\"] このレイヤーにはサーフェイスがありません。"));
    EXPECT_FALSE(std::filesystem::exists(std::filesystem::path(Folder()) / "out.png"));
}

// ---- The tree

TEST_F(CLayerTagsTest, LayerTagsEditTheBackPagesUntilFlip) {
    // Without [flip] lyc edits only back pages: the layers exist in the tree but a is not shown
    // and the screen stays black.
    Run("[lyc id=a left=8 top=8 width=8 height=8 color=ff0000]\n[lyc id=g.b.c width=2 height=2 "
        "color=00ff00]\n[stop]\n");
    EXPECT_THAT(Lines(), IsEmpty());
    ASSERT_NE(Layer("a"), nullptr);
    ASSERT_NE(Layer("g.b.c"), nullptr);
    EXPECT_EQ(Layer("g")->GetKind(), CLayerSet::kGroup);
    EXPECT_EQ(Layer("g.b.c")->GetImage()->GetWidth(), 2);
    EXPECT_FALSE(IsShown("a"));
    EXPECT_EQ(Rgb(10, 10), 0x000000u);

    // After [flip] a covers x 8 to 15, so (10, 10) is red and (20, 10) is still black.
    Run("[lyc id=a left=8 top=8 width=8 height=8 color=ff0000]\n[flip]\n[stop]\n");
    EXPECT_TRUE(IsShown("a"));
    EXPECT_EQ(Layer("a")->GetLeft(), 8.0f);
    EXPECT_EQ(Rgb(10, 10), 0xFF0000u);
    EXPECT_EQ(Rgb(20, 10), 0x000000u);
}

// A target beyond the script keeps the whole run in skip mode, where [flip] shows nothing.
TEST_F(CLayerTagsTest, FlipDoesNothingDuringADebugSkip) {
    CKorvane& engine = Start("[lyc id=a width=4 height=4 color=ff0000]\n[flip]\n[stop]\n");
    engine.SetDebugSkipTarget(100);
    Frame(0);
    EXPECT_NE(Layer("a"), nullptr);
    EXPECT_FALSE(IsShown("a"));
}

TEST_F(CLayerTagsTest, DeleteRenameAndReplaceChangeTheTree) {
    // A second lyc at g.b replaces it, lyrename moves g.a into a new group k, and animedel removes
    // h.
    Run("[lyc id=g.a width=4 height=4 color=ff0000]\n"
        "[lyc id=g.b width=4 height=4 color=ff0000]\n"
        "[lyc id=g.b width=6 height=2 color=00ff00]\n"
        "[lyc id=h width=4 height=4 color=ff0000]\n"
        "[lyrename id=g.a to=k.a]\n"
        "[animedel id=h]\n"
        "[stop]\n");
    EXPECT_THAT(Lines(), IsEmpty());
    EXPECT_EQ(Layer("g.a"), nullptr);
    ASSERT_NE(Layer("k.a"), nullptr);
    ASSERT_NE(Layer("g.b"), nullptr);
    EXPECT_EQ(Layer("g.b")->GetImage()->GetWidth(), 6) << "lyc replaces the layer at its id";
    EXPECT_EQ(Layer("h"), nullptr);

    // Deleting g removes its whole subtree but not gg, whose name only starts with g.
    Run("[lyc id=g.a.b width=4 height=4 color=ff0000]\n[lyc id=gg width=4 height=4 color=ff0000]\n[lydel id=g]\n"
        "[stop]\n");
    EXPECT_EQ(Layer("g"), nullptr);
    EXPECT_EQ(Layer("g.a.b"), nullptr);
    EXPECT_NE(Layer("gg"), nullptr);
}

// Traced values: alpha 51 of 255 gives 0.2, xscale 50 percent gives 0.5, rotate -450 comes back as
// -90, and clip "1,1,2,2" sets left 1 and right 2. id=! names the root and ~msg the message layer
// called msg.
TEST_F(CLayerTagsTest, PropertiesReachLayersTheRootAndMessageLayers) {
    CKorvane& engine = Start(
        "[lyc id=a width=4 height=4 color=ff0000 left=3 alpha=51 xscale=50 clip=\"1,1,2,2\"]\n"
        "[lyprop id=a top=7 rotate=-450 draggable=1]\n"
        "[lyprop id=! left=2]\n"
        "[lyprop id=~msg left=9 yscale=300]\n"
        "[stop]\n");
    auto message = std::make_shared<CDisplayObject>();
    // The message layer is added after boot but before the first frame, which is when the lyprop
    // on ~msg runs.
    engine.Stage()->SetMessageLayer("msg", message);
    Frame(0);
    EXPECT_THAT(Lines(), IsEmpty());
    IDisplayObject& page = Layer("a")->GetBackPage();
    EXPECT_EQ(page.GetLeft(), 3.0f);
    EXPECT_EQ(page.GetTop(), 7.0f);
    EXPECT_FLOAT_EQ(page.GetAlpha(), 0.2f);
    EXPECT_FLOAT_EQ(page.GetXScale(), 0.5f);
    EXPECT_EQ(page.GetRotate(), -90.0f);
    EXPECT_EQ(page.GetClip().left, 1.0f);
    EXPECT_EQ(page.GetClip().right, 2.0f);
    EXPECT_TRUE(Layer("a")->GetEditContent()->GetDraggable());
    EXPECT_EQ(Stage().GetRoot()->GetBackPage().GetLeft(), 2.0f);
    EXPECT_EQ(message->GetLeft(), 9.0f);
    EXPECT_FLOAT_EQ(message->GetYScale(), 3.0f);
}

TEST_F(CLayerTagsTest, ImageLayersComeFromFilesWithTheirMask) {
    // The images are written by the engine's PNG writer: 6 x 4 opaque, masks grey.
    CSurface picture;
    ASSERT_FALSE(picture.Create(6, 4, ISurface::kPixelBits32Opaque, 0));
    picture.Fill(0xFF00FF00u);
    ASSERT_FALSE(WritePng("pic.png", picture));
    CSurface mask;
    ASSERT_FALSE(mask.Create(6, 4, ISurface::kPixelBits8, 0));
    mask.Fill(0);
    ASSERT_FALSE(WritePng("mask.png", mask));
    CSurface wrongMask;
    ASSERT_FALSE(wrongMask.Create(3, 3, ISurface::kPixelBits8, 0));
    ASSERT_FALSE(WritePng("small.png", wrongMask));

    // b's 3 x 3 mask does not match the 6 x 4 picture, and c's missing file falls back to a
    // surface filled with its colour, since width and height are given.
    Run("[lyc id=a file=pic.png mask=mask.png]\n[lyc id=b file=pic.png mask=small.png left=20]\n"
        "[lyc id=c file=missing.png width=2 height=3 color=80ff0000 left=40]\n[flip]\n[stop]\n");
    EXPECT_THAT(Lines(), IsEmpty());
    ASSERT_NE(Layer("a"), nullptr);
    EXPECT_EQ(Layer("a")->GetImage()->GetWidth(), 6);
    EXPECT_NE(Layer("a")->GetMask(), nullptr);
    EXPECT_EQ(Layer("b")->GetMask(), nullptr) << "a mask of another size is left out";
    // Without a usable file the filled surface is used; eight digits keep alpha.
    EXPECT_EQ(Layer("c")->GetImage()->GetPixelBits(), ISurface::kPixelBits32Alpha);
    // A black mask hides the green picture entirely.
    EXPECT_EQ(Rgb(3, 2), 0x000000u);
}

// Both layers bind the same pic.png, so one bound entry has two binds; deleting both leaves none.
TEST_F(CLayerTagsTest, DeletedLayersGiveTheirImagesBack) {
    CSurface picture;
    ASSERT_FALSE(picture.Create(6, 4, ISurface::kPixelBits32Opaque, 0));
    picture.Fill(0xFF00FF00u);
    ASSERT_FALSE(WritePng("pic.png", picture));
    CKorvane& engine = Run("[lyc id=a file=pic.png]\n[lyc id=b file=pic.png]\n[flip]\n[stop]\n"
                           "*remove\n[lydel id=a]\n[lydel id=b]\n[flip]\n[stop]\n");
    ASSERT_EQ(engine.Surfaces()->GetBoundMap().count("pic.png"), 1u);
    EXPECT_EQ(engine.Surfaces()->GetBindCount(engine.Surfaces()->GetBoundMap().at("pic.png").get()), 2);
    // Jump returns false on success; the next frame runs the deletions.
    ASSERT_FALSE(engine.Jump("", "remove"));
    Frame(16);
    EXPECT_TRUE(engine.Surfaces()->GetBoundMap().empty());
}

// ---- Pointer events

// Frames of `input` applied one per Update, 16 ms apart, from frame 0.
void RunFrames(CScriptedInputDevice& input, CKorvane& engine, int frames) {
    // Input frame numbers and Update times advance together: frame n is applied at time n * 16.
    for (int frame = 0; frame < frames; ++frame) {
        input.AdvanceFrame(uint32_t(frame));
        engine.Update(uint32_t(frame * 16));
        engine.Render();
    }
}

// a covers 0 to 19 and b 10 to 29 on both axes; they overlap at (15, 15), where b, made later, is
// on top.
const char* const kTwoButtons =
    "[lyc id=a width=20 height=20 color=ff0000]\n"
    "[lyc id=b left=10 top=10 width=20 height=20 color=00ff00]\n";

TEST_F(CLayerTagsTest, AClickGoesToTheTopmostLayerUnlessItLetsItThrough) {
    struct SCase {
        const char* upper;  // the handler tag of "b", over "a" at (15, 15)
        std::vector<std::string> lines;
    };
    // Disabling or deleting b's handler lets the click reach a.
    const SCase cases[] = {
        {"[lyevent id=b type=click mode=init call=1 label=hitb]", {"  main.iet(12): b clicked"}},
        // Both are called in the frame, "b" first: "a" returns into "b".
        {"[setonclick id=b call=1 label=hitb penetration=1]",
         {"    main.iet(9): a clicked", "  main.iet(12): b clicked"}},
        {"[lyevent id=b type=click mode=init call=1 label=hitb]\n[lyevent id=b type=click mode=disable]",
         {"  main.iet(9): a clicked"}},
        {"[setonclick id=b call=1 label=hitb]\n[delonclick id=b]", {"  main.iet(9): a clicked"}},
    };
    for (const SCase& c : cases) {
        SCOPED_TRACE(c.upper);
        CScriptedInputDevice input({kWidth, kHeight});
        std::string error;
        // The click comes at input frame 2, the third of the six frames run.
        ASSERT_FALSE(input.Load("2 click 15 15\n", error)) << error;
        // Handlers are called (call=1), so the script returns to its "stop";
        // the log indents two spaces per call.
        std::string upper = c.upper;
        if (upper.find('\n') == std::string::npos) upper += "\n[debugprint data=pad]";
        CKorvane& engine = Start(std::string(kTwoButtons) + "[lyevent id=a type=click mode=init call=1 label=hita]\n" +
                                     upper + "\n[flip]\n[stop]\n*hita\n[debugprint data=\"a clicked\"]\n[return]\n" +
                                     "*hitb\n[debugprint data=\"b clicked\"]\n[return]\n",
                                 &input);
        RunFrames(input, engine, 6);
        std::vector<std::string> lines = Lines();
        // The padding prints are dropped before comparing.
        std::erase_if(lines, [](const std::string& line) { return line.ends_with(": pad"); });
        EXPECT_EQ(lines, c.lines);
    }
}

// Without call=1 the handler is a jump. The click in frame 2 arrives while a modal state holds,
// and the jump is made only after that state is popped.
TEST_F(CLayerTagsTest, HandlersFiredInAModalStateRunWhenItEnds) {
    CScriptedInputDevice input({kWidth, kHeight});
    std::string error;
    ASSERT_FALSE(input.Load("2 click 5 5\n", error)) << error;
    CKorvane& engine = Start(std::string(kTwoButtons) +
                                 "[lyevent id=a type=click mode=init label=hit]\n[flip]\n[stop]\n"
                                 "*hit\n[debugprint data=hit]\n[stop]\n",
                             &input);
    // The first frame runs the script to its [stop] and shows the layers.
    RunFrames(input, engine, 1);
    // A modal state a click does not end: an HTTP request to a server that
    // takes the connection and never answers (state 8).
    const int server = socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    // The zeroed address leaves port 0, so bind chooses a free port, which getsockname then reads
    // back.
    ASSERT_EQ(bind(server, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    ASSERT_EQ(listen(server, 4), 0);
    socklen_t length = sizeof address;
    ASSERT_EQ(getsockname(server, reinterpret_cast<sockaddr*>(&address), &length), 0);
    CScriptBlock request("httpget", 9);
    request.SetAttribute("url", "http://127.0.0.1:" + std::to_string(ntohs(address.sin_port)) + "/");
    // Dispatching httpget directly puts the engine into the Http state without a script line.
    engine.Dispatch(request, false);
    ASSERT_EQ(engine.GetState(), EState::Http);
    input.AdvanceFrame(2);
    engine.Update(32);
    input.AdvanceFrame(3);
    engine.Update(48);
    EXPECT_THAT(Lines(), IsEmpty());
    engine.PopState();
    close(server);
    engine.Update(64);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(7): hit"));
}

TEST_F(CLayerTagsTest, LydragMovesADraggableLayerWhileTheButtonIsHeld) {
    CScriptedInputDevice input({kWidth, kHeight});
    std::string error;
    // The button goes down at frame 0 at (4, 4) and moves to (14, 19) at frame 2: a shift of 10
    // and 15 that takes d from (40, 30) to (50, 45).
    ASSERT_FALSE(input.Load("0 down left 4 4\n2 move 14 19\n4 up left 14 19\n6 move 30 30\n", error)) << error;
    CKorvane& engine = Start(
        "[lyc id=d left=40 top=30 width=8 height=8 color=ff0000]\n[lyprop id=d draggable=1]\n[flip]\n"
        "[lydrag id=d]\n[stop]\n",
        &input);
    RunFrames(input, engine, 3);
    EXPECT_EQ(Layer("d")->GetLeft(), 50.0f);
    EXPECT_EQ(Layer("d")->GetTop(), 45.0f);
    // The button is released at frame 4, so the move at frame 6 leaves d in place.
    for (int frame = 3; frame < 8; ++frame) {
        input.AdvanceFrame(uint32_t(frame));
        engine.Update(uint32_t(frame * 16));
    }
    EXPECT_EQ(Layer("d")->GetLeft(), 50.0f) << "the drag ends with the button";
    EXPECT_THAT(Lines(), IsEmpty());
}

// ---- Tweens

TEST_F(CLayerTagsTest, ASynchronisedTweenHoldsTheScriptUntilItEnds) {
    // The tween's first step at time 16 is its start; at 66, 50 of 100 ms have passed, giving 20
    // between 10 and 30, and at 116 it ends and the script resumes in that frame.
    CKorvane& engine =
        Run("[lyc id=a width=4 height=4 color=ff0000]\n[flip]\n"
            "[lytween id=a param=left from=10 to=30 time=100 sync=1]\n[debugprint data=after]\n[stop]\n");
    EXPECT_EQ(engine.GetState(), EState::Waiting);
    EXPECT_EQ(Layer("a")->GetLeft(), 10.0f) << "the property starts at from at once";
    Frame(16);  // the tween's first step: its start
    Frame(66);
    EXPECT_FLOAT_EQ(Layer("a")->GetLeft(), 20.0f);
    EXPECT_THAT(Lines(), IsEmpty());
    Frame(116);
    EXPECT_EQ(Layer("a")->GetLeft(), 30.0f);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(4): after"));
    EXPECT_EQ(engine.GetState(), EState::Stopped);
}

// The tween starts at 16 and ends by 66 while the window-hidden state holds; popping that state
// must return to Running, not to the wait the tween ended.
TEST_F(CLayerTagsTest, ATweenEndingUnderAModalStateLeavesNoWaitBehind) {
    CKorvane& engine =
        Run("[lyc id=a width=4 height=4 color=ff0000]\n"
            "[lytween id=a param=left from=0 to=10 time=50 sync=1]\n[debugprint data=after]\n[stop]\n");
    engine.SetState(EState::WindowHidden);
    Frame(16);
    Frame(100);
    EXPECT_EQ(engine.GetState(), EState::WindowHidden);
    engine.PopState();
    EXPECT_EQ(engine.GetState(), EState::Running);
    Frame(116);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(3): after"));
}

TEST_F(CLayerTagsTest, CompletionsDeleteTheLayerOrRunTheHandler) {
    Run("[lyc id=g.x width=4 height=4 color=ff0000]\n[lyc id=g.y width=4 height=4 color=ff0000]\n"
        "[lyc id=c width=4 height=4 color=ff0000]\n"
        "[lytween id=g param=alpha from=255 to=0 time=50 delete=1]\n"
        "[lytween id=c param=top from=0 to=5 time=80 label=done]\n[stop]\n"
        "*done\n[debugprint data=done]\n[stop]\n");
    Frame(16);
    Frame(50);
    EXPECT_NE(Layer("g.x"), nullptr);
    Frame(66);
    EXPECT_EQ(Layer("g"), nullptr);
    EXPECT_EQ(Layer("g.x"), nullptr);
    EXPECT_THAT(Lines(), IsEmpty());
    Frame(96);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(8): done"));
    EXPECT_EQ(Layer("c")->GetTop(), 5.0f);
}

TEST_F(CLayerTagsTest, LytweendelFinishesEndlessTweensAtTheirEndValues) {
    Run("[lyc id=a width=4 height=4 color=ff0000]\n"
        "[lytween id=a param=alpha from=0 to=255 time=100 loop=-1]\n"
        "[lytween id=a param=xscale from=100 to=300 time=100 yoyo=1]\n[stop]\n");
    Frame(16);
    Frame(66);
    // At 66 the endless alpha tween is half way, 127.5 of 255, read as 0.5.
    EXPECT_FLOAT_EQ(Layer("a")->GetAlpha(), 0.5f);
    EXPECT_EQ(CTweenTable::Global().Count(), 2u);
    // In the second run lytweendel finishes both tweens in the first frame: the looping one at its
    // end value and the yoyo one on its from value, 100 percent.
    Run("[lyc id=a width=4 height=4 color=ff0000]\n"
        "[lytween id=a param=alpha from=0 to=255 time=100 loop=-1]\n"
        "[lytween id=a param=xscale from=100 to=300 time=100 yoyo=1]\n"
        "[lytweendel id=a]\n[stop]\n");
    EXPECT_EQ(Layer("a")->GetAlpha(), 1.0f);
    EXPECT_EQ(Layer("a")->GetXScale(), 1.0f) << "one reversal ends on from";
    Frame(16);
    // Finished tweens leave the table at the next frame.
    EXPECT_EQ(CTweenTable::Global().Count(), 0u);
}

TEST_F(CLayerTagsTest, ATweenSetRunsItsTweensOneAfterAnother) {
    // The outer set holds a's tween and the inner set, which holds b's, so the table has one
    // entry; from values apply only when a queued tween starts.
    Run("[lyc id=a left=5 width=4 height=4 color=ff0000]\n[lyc id=b left=5 width=4 height=4 color=ff0000]\n"
        "[flip]\n[tweenset]\n[lytween id=a param=left from=0 to=10 time=100]\n[tweenset]\n"
        "[lytween id=b param=left from=0 to=20 time=100]\n[/tweenset]\n[stop]\n");
    EXPECT_EQ(Layer("a")->GetLeft(), 5.0f) << "queued tweens do not set from";
    EXPECT_EQ(CTweenTable::Global().Count(), 1u) << "the set is one tween";
    // At 10 a starts from 0; at 110 its 100 ms are over and b starts from 0 in the same frame; at
    // 160 b is half way, at 10.
    Frame(10);
    EXPECT_EQ(Layer("a")->GetLeft(), 0.0f);
    EXPECT_EQ(Layer("b")->GetLeft(), 5.0f);
    Frame(110);
    EXPECT_EQ(Layer("a")->GetLeft(), 10.0f);
    EXPECT_EQ(Layer("b")->GetLeft(), 0.0f) << "the second starts in the frame the first ends";
    Frame(160);
    EXPECT_FLOAT_EQ(Layer("b")->GetLeft(), 10.0f);
}

TEST_F(CLayerTagsTest, TheSetIsFinishedThroughEveryLayerItNames) {
    // Finishing through b ends the whole set, so a's tween too reaches its end value.
    Run("[lyc id=a width=4 height=4 color=ff0000]\n[lyc id=b width=4 height=4 color=ff0000]\n"
        "[tweenset]\n[lytween id=a param=left from=0 to=10 time=100]\n"
        "[lytween id=b param=top from=0 to=20 time=100]\n[/tweenset]\n[lytweendel id=b]\n[stop]\n");
    EXPECT_EQ(Layer("a")->GetLeft(), 10.0f);
    EXPECT_EQ(Layer("b")->GetTop(), 20.0f);
}

TEST_F(CLayerTagsTest, ASynchronisedTweenInASetWaitsFromTheEndOfTheSet) {
    // Commands inside the set run at once, so inside prints before any wait; the wait for the
    // synchronised tween begins after [/tweenset] and, as the tween started at 16 with 50 ms, has
    // ended by 70.
    CKorvane& engine =
        Run("[lyc id=a width=4 height=4 color=ff0000]\n"
            "[tweenset]\n[lytween id=a param=left from=0 to=10 time=50 sync=1]\n"
            "[lytween id=a param=top from=0 to=10 time=50]\n[debugprint data=inside]\n[/tweenset]\n"
            "[debugprint data=after]\n[stop]\n");
    EXPECT_THAT(Lines(), ElementsAre("main.iet(5): inside"));
    EXPECT_EQ(engine.GetState(), EState::Waiting);
    Frame(16);
    Frame(70);
    EXPECT_THAT(Lines(), ElementsAre("main.iet(5): inside", "main.iet(7): after"));
}

TEST_F(CLayerTagsTest, MessageLayersAreTweenedAndFinishedByName) {
    CKorvane& engine = Start("[lytween id=~msg param=xscale from=100 to=300 time=100 loop=-1]\n[stop]\n");
    auto message = std::make_shared<CDisplayObject>();
    engine.Stage()->SetMessageLayer("msg", message);
    Frame(0);
    Frame(16);
    Frame(66);
    // At 66 the endless xscale tween is half way from 1 to 3. It outlives the message layer's
    // removal from the stage and is still finished by name.
    EXPECT_FLOAT_EQ(message->GetXScale(), 2.0f);
    engine.Stage()->RemoveMessageLayer("msg");
    engine.Dispatch(CScriptBlock("lytweendel", 0), false);  // no "id": nothing
    CScriptBlock finish("lytweendel", 0);
    finish.SetAttribute("id", "~msg");
    engine.Dispatch(finish, false);
    EXPECT_FLOAT_EQ(message->GetXScale(), 3.0f);
    Frame(82);
    // The finished tween is gone from the table at the next frame.
    EXPECT_EQ(CTweenTable::Global().Count(), 0u);
}

TEST_F(CLayerTagsTest, DestroyingTheEngineEndsItsTweens) {
    // Three tweens with a label, a delete and a sync completion are live when the engine goes.
    Run("[lyc id=a width=4 height=4 color=ff0000]\n"
        "[lytween id=a param=left from=0 to=10 time=50 label=gone]\n"
        "[lytween id=a param=top from=0 to=10 time=50 delete=1]\n"
        "[lytween id=a param=alpha from=0 to=255 time=50 sync=1]\n*gone\n[stop]\n");
    Frame(16);
    std::shared_ptr<CKorvaneLayer> layer = Layer("a");
    ASSERT_EQ(CTweenTable::Global().Count(), 3u);
    DestroyEngine();
    // The process-wide table lets go of the tweens, their setters of the
    // layer, and no completion runs against the engine that is gone.
    EXPECT_EQ(CTweenTable::Global().Count(), 0u);
    EXPECT_EQ(layer.use_count(), 1);
    CTweenTable::Global().AdvanceAll(200);
    // Advancing the table afterwards moves nothing: left stays short of its end value.
    EXPECT_LT(layer->GetLeft(), 10.0f);
}

}  // namespace
}  // namespace korvane

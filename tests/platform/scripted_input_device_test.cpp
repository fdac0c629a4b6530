// Tests of the headless scripted input: reading scripts, rejecting bad lines, replay by frame.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "platform/headless/scripted_input_device.h"

namespace korvane {
namespace {

// Pops every queued event in order until PopEvent reports none, leaving the queue empty.
std::vector<SInputEvent> Drain(CScriptedInputDevice& device) {
    std::vector<SInputEvent> events;
    SInputEvent event;
    while (device.PopEvent(event)) events.push_back(event);
    return events;
}

// Load returns false on success and fills error otherwise, so the error text goes into the failure
// message. EXPECT lets the test go on with whatever the device holds.
CScriptedInputDevice Loaded(const std::string& script) {
    CScriptedInputDevice device({800, 600});
    std::string error;
    EXPECT_FALSE(device.Load(script, error)) << error;
    return device;
}

TEST(CScriptedInputDevice, ClickMovesPressesAndReleasesNextFrame) {
    // The comment line and the blank line are skipped. The click at frame 30 moves the pointer to
    // (100, 200) and holds the left button, and nothing happens at frame 29.
    CScriptedInputDevice device = Loaded("# a comment\n\n30 click 100 200\n");
    device.AdvanceFrame(29);
    EXPECT_FALSE(device.IsKeyDown(kKeyLeftButton));
    device.AdvanceFrame(30);
    EXPECT_TRUE(device.IsKeyDown(kKeyLeftButton));
    EXPECT_EQ(device.GetMouseClientPoint().x, 100);
    EXPECT_EQ(device.GetMouseClientPoint().y, 200);
    std::vector<SInputEvent> events = Drain(device);
    // Only the pointer move is queued. The button shows up in IsKeyDown alone.
    ASSERT_EQ(events.size(), 1u);  // the move; buttons are held, not typed
    EXPECT_EQ(events[0].kind, EInputEventKind::MouseMove);
    // The click's release comes one frame later, at 31, and after that no script line is left.
    device.AdvanceFrame(31);
    EXPECT_FALSE(device.IsKeyDown(kKeyLeftButton));
    EXPECT_TRUE(device.IsFinished());
}

TEST(CScriptedInputDevice, KeysByNameAndCode) {
    // Key names ignore case ("shift" and "SHIFT"). "key" presses and releases on the next frame,
    // "key-down" holds until "key-up", a number gives a raw code, PAD2 is code 257, and click
    // takes an optional button name.
    CScriptedInputDevice device = Loaded(
        "45 key RETURN\n"
        "50 key-down shift\n"
        "51 key-down a\n"
        "52 key-up SHIFT\n"
        "53 key 300\n"
        "54 key PAD2\n"
        "55 click 1 2 right\n");
    device.AdvanceFrame(45);
    EXPECT_TRUE(device.IsKeyDown(kKeyReturn));
    device.AdvanceFrame(51);
    EXPECT_FALSE(device.IsKeyDown(kKeyReturn));
    EXPECT_TRUE(device.IsKeyDown(kKeyShift));
    EXPECT_TRUE(device.IsKeyDown(kKeyA));
    // Return, shift and a are the three presses up to frame 51. The a carries the shift modifier
    // because shift was held when it went down.
    std::vector<SInputEvent> events = Drain(device);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].code, kKeyReturn);
    EXPECT_EQ(events[2].code, kKeyA);
    EXPECT_EQ(events[2].modifiers, kModShift);
    device.AdvanceFrame(53);
    EXPECT_FALSE(device.IsKeyDown(kKeyShift));
    EXPECT_TRUE(device.IsKeyDown(300));
    device.AdvanceFrame(54);
    EXPECT_TRUE(device.IsKeyDown(257));
    device.AdvanceFrame(55);
    EXPECT_TRUE(device.IsKeyDown(kKeyRightButton));
}

TEST(CScriptedInputDevice, TextWheelTouchAndFocusBecomeEvents) {
    // By frame 100 the nine lines give eight events, because the focus line only clears HasFocus.
    // "text" keeps the rest of the line, inner space included. "compose" with no text gives an
    // empty editing event. A CRLF line ending is accepted. Wheel -1 is backward and 1 is forward.
    CScriptedInputDevice device = Loaded(
        "60 text こんにちは 世界\n"
        "61 compose かな\n"
        "62 compose\n"
        "70 wheel -1\r\n"
        "71 wheel 1\n"
        "80 touch-down 0 100 200\n"
        "81 touch-move 0 110 205\n"
        "82 touch-up 0\n"
        "90 focus 0\n");
    device.AdvanceFrame(100);
    EXPECT_FALSE(device.HasFocus());
    std::vector<SInputEvent> events = Drain(device);
    ASSERT_EQ(events.size(), 8u);
    EXPECT_EQ(events[0].kind, EInputEventKind::TextInput);
    EXPECT_EQ(events[0].text, "こんにちは 世界");
    EXPECT_EQ(events[1].kind, EInputEventKind::TextEditing);
    EXPECT_EQ(events[1].text, "かな");
    EXPECT_EQ(events[2].text, "");
    EXPECT_EQ(events[3].kind, EInputEventKind::WheelBackward);
    EXPECT_EQ(events[4].kind, EInputEventKind::WheelForward);
    EXPECT_EQ(events[5].kind, EInputEventKind::TouchDown);
    EXPECT_EQ(events[5].point.y, 200);
    EXPECT_EQ(events[6].point.x, 110);
    EXPECT_EQ(events[7].kind, EInputEventKind::TouchUp);
    // touch-up gives no position, so it uses the finger's last point, the 110 from touch-move.
    EXPECT_EQ(events[7].point.x, 110);  // no position given: where the finger was
}

TEST(CScriptedInputDevice, LinesOfOneFrameKeepTheirOrderAcrossTheFile) {
    // Lines run by frame, and lines of the same frame keep their file order: a at frame 2, then b
    // and c at frame 5. GetLastFrame is the highest frame in the script.
    CScriptedInputDevice device = Loaded("5 text b\n2 text a\n5 text c\n");
    device.AdvanceFrame(10);
    std::vector<SInputEvent> events = Drain(device);
    ASSERT_EQ(events.size(), 3u);
    EXPECT_EQ(events[0].text + events[1].text + events[2].text, "abc");
    EXPECT_EQ(device.GetLastFrame(), 5u);
}

// Parse returns true on error and writes "line N: …", where N counts comment lines too. Frames
// range over 0 to 1000000000, coordinates over ±1000000, and touch ids over 0 to 2147483647. Extra
// words are reported as unexpected. The key code 320 is refused while 300 was accepted. A bare
// frame or a bare "down" reports an empty name.
TEST(CScriptedInputDevice, RejectsBadLinesWithTheirNumber) {
    const std::pair<const char*, const char*> cases[] = {
        {"10 klik 1 2", "line 1: unknown event \"klik\""},
        {"# ok\nx click 1 2", "line 2: the frame must be a number from 0 to 1000000000"},
        {"-1 click 1 2", "line 1: the frame must be a number from 0 to 1000000000"},
        {"1000000001 wheel 1", "line 1: the frame must be a number from 0 to 1000000000"},
        {"1 click 1", "line 1: X and Y must be numbers from -1000000 to 1000000"},
        {"1 move 1 2000000", "line 1: X and Y must be numbers from -1000000 to 1000000"},
        {"1 click 1 2 thumb", "line 1: unknown mouse button \"thumb\""},
        {"1 down", "line 1: unknown mouse button \"\""},
        {"1 move 1 2 3", "line 1: unexpected \"3\""},
        {"1 key NOPE", "line 1: unknown key \"NOPE\""},
        {"1 key 320", "line 1: unknown key \"320\""},
        {"1 key", "line 1: key name missing"},
        {"1 wheel 2", "line 1: wheel takes 1 (forward) or -1 (backward)"},
        {"1 wheel 0", "line 1: wheel takes 1 (forward) or -1 (backward)"},
        {"1 text", "line 1: text missing"},
        {"1 touch-down -1 5 5", "line 1: touch id must be a number from 0 to 2147483647"},
        {"1 touch-down 0", "line 1: X and Y must be numbers from -1000000 to 1000000"},
        {"1 focus 2", "line 1: focus takes 0 or 1"},
        {"1", "line 1: unknown event \"\""},
        {"1 dialog", "line 1: dialog takes ok, cancel or text TEXT"},
        {"1 dialog yes", "line 1: dialog takes ok, cancel or text TEXT"},
        {"1 dialog ok now", "line 1: unexpected \"now\""},
    };
    for (const auto& [script, message] : cases) {
        // Each case gets fresh outputs, so an error from one script cannot leak into the next.
        std::vector<SScriptedInput> actions;
        std::string error;
        EXPECT_TRUE(CScriptedInputDevice::Parse(script, actions, error)) << script;
        EXPECT_EQ(error, message) << script;
    }
}

TEST(CScriptedInputDevice, DialogAnswersQueueInOrderUntilTaken) {
    // Answers come out by frame, not by file order. Nothing is ready before the first advance.
    // After frame 2, the frame-1 cancel (result 0, no text) comes before the frame-2 text (result
    // 1 with text). "text " with nothing after it still gives a text, an empty one. ok gives
    // result 1 without text.
    CScriptedInputDevice device = Loaded("2 dialog text Hanako Tanaka\n1 dialog cancel\n3 dialog text \n4 dialog ok\n");
    EXPECT_FALSE(device.TakeDialogAnswer()) << "nothing before its frame";
    device.AdvanceFrame(2);
    std::optional<SScriptedDialogAnswer> first = device.TakeDialogAnswer();
    ASSERT_TRUE(first);
    EXPECT_EQ(first->result, 0);
    EXPECT_FALSE(first->text);
    std::optional<SScriptedDialogAnswer> second = device.TakeDialogAnswer();
    ASSERT_TRUE(second);
    EXPECT_EQ(second->result, 1);
    EXPECT_EQ(second->text, "Hanako Tanaka");
    EXPECT_FALSE(device.TakeDialogAnswer());
    device.AdvanceFrame(4);
    std::optional<SScriptedDialogAnswer> empty = device.TakeDialogAnswer();
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->text, "") << "an empty text is a text";
    std::optional<SScriptedDialogAnswer> ok = device.TakeDialogAnswer();
    ASSERT_TRUE(ok);
    EXPECT_EQ(ok->result, 1);
    EXPECT_FALSE(ok->text);
    // Dialog answers never enter the input event queue.
    EXPECT_TRUE(Drain(device).empty()) << "answers are no input events";
}

TEST(CScriptedInputDevice, FailedLoadKeepsThePreviousScript) {
    CScriptedInputDevice device = Loaded("3 key SPACE\n");
    std::string error;
    // The new script has a bad second line, so Load returns true, and the device must still press
    // SPACE at frame 3.
    EXPECT_TRUE(device.Load("3 key SPACE\n4 bogus\n", error));
    device.AdvanceFrame(3);
    EXPECT_TRUE(device.IsKeyDown(kKeySpace));
}

TEST(CScriptedInputDevice, LoadsAFileWithByteOrderMark) {
    std::filesystem::path folder = std::filesystem::path(testing::TempDir()) / "korvane-scripted-input";
    std::filesystem::create_directories(folder);
    std::filesystem::path file = folder / "input.txt";
    // The file starts with a UTF-8 byte order mark and ends its line with CRLF. Binary mode writes
    // the bytes exactly as given.
    std::ofstream(file, std::ios::binary) << "\xEF\xBB\xBF" "7 key ESCAPE\r\n";
    CScriptedInputDevice device({320, 240});
    std::string error;
    EXPECT_FALSE(device.LoadFile(file.string(), error)) << error;
    device.AdvanceFrame(7);
    EXPECT_TRUE(device.IsKeyDown(kKeyEscape));
    // A missing file also returns true, with "cannot open" in the error.
    EXPECT_TRUE(device.LoadFile((folder / "missing.txt").string(), error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    std::filesystem::remove_all(folder);
}

TEST(KeyCodeNames, NamesAndCodesRoundTrip) {
    // Every code below kKeyCodeCount has a name that parses back. F24 is 135 and F25 does not
    // exist, NUMPAD9 is 105, lower case is accepted, and PAD33 and the empty name are refused.
    for (int code = 0; code < kKeyCodeCount; ++code) {
        std::optional<int> back = KeyCodeFromName(KeyCodeName(code));
        ASSERT_TRUE(back.has_value()) << code;
        // Lone digits name the digit keys, so codes 0-9 come back as 48-57.
        if (code > 9) {
            EXPECT_EQ(*back, code) << KeyCodeName(code);
        }
    }
    EXPECT_EQ(KeyCodeFromName("return"), kKeyReturn);
    EXPECT_EQ(KeyCodeFromName("F24"), 135);
    EXPECT_EQ(KeyCodeFromName("F25"), std::nullopt);
    EXPECT_EQ(KeyCodeFromName("NUMPAD9"), 105);
    EXPECT_EQ(KeyCodeFromName("7"), '7');
    EXPECT_EQ(KeyCodeFromName("PAD33"), std::nullopt);
    EXPECT_EQ(KeyCodeFromName(""), std::nullopt);
}

}  // namespace
}  // namespace korvane

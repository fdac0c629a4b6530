// CVideo: the full-window movie player, decoding with FFmpeg on a thread,
// drawn letter-boxed over the stage, its sound through the engine's mixer.
#pragma once

#include <cstdint>
#include <memory>

#include "base/rect.h"
#include "fs/file.h"
#include "gfx/graphics_renderer.h"

namespace korvane {

class CAudioMixer;

// Playback: Idle → Playing (Play) → Idle at the end of the file or on Stop.
// The frame shown is the last one whose time has come on the engine clock;
// Update waits for the decode thread when it has not produced that frame
// yet, so headless runs are exact, and a frame passed over before it was
// shown counts as dropped. Main thread only; the decode thread is private.
class CVideo {
public:
    // Pictures decoded ahead of the display at most.
    static constexpr size_t kQueuedPictures = 4;
    // Sound decoded ahead at most, in device frames (ten seconds); a file
    // whose sound runs that far ahead of its pictures loses the excess
    // rather than holding the picture decoder.
    static constexpr size_t kMaxQueuedSound = 441000;

    // `mixer` may be null: the movie then plays silently.
    explicit CVideo(std::shared_ptr<CAudioMixer> mixer);
    ~CVideo();
    CVideo(const CVideo&) = delete;
    CVideo& operator=(const CVideo&) = delete;

    // Stops any movie, then plays the open `file` (read only through it:
    // no other file or address is ever opened) at `volume` (per mille),
    // fitted into width × height. True when the file cannot be played (not
    // a movie, no picture stream, a picture larger than the engine's
    // surface limit); nothing plays then.
    bool Play(std::unique_ptr<CFile> file, int volume, int width, int height);
    void Stop();
    bool IsPlaying() const;
    // Once per frame at engine time `now` (ms): takes the picture due, hands
    // decoded sound to the mixer and ends playback after the last picture
    // and its sound. The first call starts the movie's clock.
    void Update(uint32_t now);
    // Draws the current picture letter-boxed on black and presents it.
    void Render(IGraphicsRenderer& renderer);

    // Pictures shown and pictures passed over since Play.
    uint64_t ShownPictures() const;
    uint64_t DroppedPictures() const;

    // Where a w × h picture goes in a W × H window: the full width when it
    // is at least as wide in proportion, else the full height, centred.
    static TRect<int> LetterBox(int pictureWidth, int pictureHeight, int width, int height);
    // The volume as hundredths of a decibel: 0 at 1000 or more, -10000 at 0
    // or less, else floor(2000 × log10(volume ÷ 1000) + 0.5).
    static int VolumeCentibels(int volume);

private:
    struct SPlayback;
    std::shared_ptr<CAudioMixer> m_mixer;
    std::unique_ptr<SPlayback> m_playback;
};

}  // namespace korvane

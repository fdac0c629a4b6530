// CSoundPlayer: one sound streamed into its own mixer voice.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "media/audio_mixer.h"
#include "media/sound.h"
#include "media/resampler.h"

namespace korvane {

// Streams a source into a voice: Start fills the voice's ring, Refill (once
// per frame, main thread) tops it up and notices the end. A play-once sound
// plays from its first to its last sample and its finish action runs at the
// first Refill after the device played the last sample. Volume and pan are
// turned into hundredths of a decibel the way the scripts' units define
// them; the pan attenuates only the opposite channel.
class CSoundPlayer {
public:
    enum EPlayState { kStopped = 0, kPlayingOnce = 1, kLooping = 2 };
    using CFinish = std::function<void()>;

    // Hundredths of a decibel at or below which a channel is silent.
    static constexpr int kSilentCentibels = -10000;

    explicit CSoundPlayer(std::shared_ptr<CAudioMixer> mixer);
    ~CSoundPlayer();
    CSoundPlayer(const CSoundPlayer&) = delete;
    CSoundPlayer& operator=(const CSoundPlayer&) = delete;

    // Takes the source. `whole` reads the whole file into memory first. The
    // streaming length is the voice's ring (the mixer's business), so it is
    // not a parameter. True on failure (a format no source produces, a
    // source that cannot be read into memory).
    bool Open(std::unique_ptr<ISound> source, bool whole);
    void Close();
    // Tops the voice up from the source; ends a finished play-once sound
    // and runs its finish action.
    void Refill();
    // Plays from sample frame `fromFrame` of the source (0: its start; a
    // looping play takes it round the sound's length); `now` is remembered
    // as the start time.
    bool Start(bool loop, uint32_t now, uint64_t fromFrame = 0);
    // The sample frame of the source the device plays now (by the frames it
    // has played since the start), taken round the length as the play goes
    // round; 0 when stopped.
    uint64_t Position() const;
    void StopPlay();
    // 0..1000 (1000 full level) and -1000..1000 (-1000 left only).
    void SetVolume(int volume);
    void SetPan(int pan);
    int GetVolume() const { return m_volume; }
    int GetPan() const { return m_pan; }
    EPlayState GetState() const { return m_state; }
    // Started once and stopped since (a sound loaded but not yet started is not).
    bool HasEnded() const { return m_started && m_state == kStopped; }
    uint32_t GetStartTime() const { return m_startTime; }
    void SetFinish(CFinish finish) { m_finish = std::move(finish); }
    void ClearFinish() { m_finish = nullptr; }
    // Avoid mode: a paused sound keeps its place.
    void SetPaused(bool paused);

    static int VolumeToCentibels(int volume);
    static int PanToCentibels(int pan);
    // 10^(cB / 2000); exactly 0 at or below kSilentCentibels.
    static float CentibelsToAmplitude(int centibels);

private:
    void ApplyGains();
    // Up to `bytes` bytes of source PCM, rewinding a looping play; 0 at the
    // end of a play-once sound (or of a looping one that has no data).
    size_t ReadSource(uint8_t* buffer, size_t bytes);
    void Fill();
    // `frame` taken round what a play of the source repeats: the whole
    // sound, or the loop part after an intro; unchanged for a play-once
    // sound or a length the source does not know.
    uint64_t WrapFrame(uint64_t frame) const;

    std::shared_ptr<CAudioMixer> m_mixer;
    std::shared_ptr<CAudioMixer::CVoice> m_voice;
    std::unique_ptr<ISound> m_source;
    std::unique_ptr<CResampler> m_resampler;  // null: the source is already in the device format
    std::vector<uint8_t> m_read;
    std::vector<int16_t> m_frames;
    EPlayState m_state = kStopped;
    bool m_sourceEnded = false;
    bool m_finishFed = false;  // the resampler was told the input ended
    bool m_started = false;
    uint64_t m_endMark = 0;  // voice frames written when the source ended
    uint32_t m_startTime = 0;
    uint64_t m_startFrame = 0;     // the source frame the play started at
    uint64_t m_playedAtStart = 0;  // the voice's played frames then
    int m_volume = 1000;
    int m_pan = 0;
    CFinish m_finish;
};

}  // namespace korvane

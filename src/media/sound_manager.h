// CSoundManager: the handle table of playing sounds, their gains and fades.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "media/sound_loaders.h"
#include "media/sound_player.h"

namespace korvane {

// Hands out handles (from 1, never reused; 0 means no sound) for sound
// objects. An object's volume is the master volume times each of its gain
// components (0..1000 each, a missing one counts as 1000), rounded; fades
// and pans over time run as tweens of the engine's tween table, which must
// be advanced once per frame. Every manager is registered process-wide so
// that a Load sweeps finished sounds out of all of them. Main thread only.
class CSoundManager {
public:
    // Gain component keys.
    static constexpr int kGainTag = 0;    // the tag's "gain"
    static constexpr int kGainUser = 1;   // the player's setting of an effect channel
    static constexpr int kGainFade = -1;  // the fade envelope
    // The pan tween's key in the running-tween map (not a gain).
    static constexpr int kPanKey = 2;
    // Every sound streams through a voice ring; kept for the refill length
    // the scripts' units assume.
    static constexpr int kStreamMs = 1000;

    using CAction = std::function<void()>;

    class CSoundObject {
    public:
        CSoundManager* manager = nullptr;
        int handle = 0;
        std::unique_ptr<CSoundPlayer> player;
        std::map<int, int> gains;      // key → 0..1000
        std::map<int, int> tweens;     // key → id in the tween table
        int Gain(int key) const;
    };

    CSoundManager(std::shared_ptr<CAudioMixer> mixer, std::shared_ptr<const CSoundLoaders> loaders);
    ~CSoundManager();
    CSoundManager(const CSoundManager&) = delete;
    CSoundManager& operator=(const CSoundManager&) = delete;

    // Sweeps ended sounds from every manager, then loads `name`; 0 when
    // no loader can read it.
    int Load(const std::string& name);
    // Starts the sound, fading in over `fadeMs` (0: at once), from sample
    // frame `fromFrame` of its file (see CSoundPlayer::Start). True on failure.
    bool Play(int handle, int fadeMs, bool loop, uint64_t fromFrame = 0);
    // Removes the sound at once (fadeMs 0) or fades it out and removes it then.
    void Stop(int handle, int fadeMs);
    void SetGain(int handle, int key, int value, int timeMs);
    void SetPan(int handle, int pan, int timeMs);
    void SetMaster(int value);
    int GetMaster() const { return m_master; }
    void Mute(bool muted);
    bool IsMuted() const { return m_muted; }
    // Runs once when the sound's play-once play has ended.
    void SetFinishAction(int handle, CAction action);
    // The player's play state; 0 for an unknown handle.
    int GetState(int handle) const;
    bool Exists(int handle) const { return m_objects.count(handle) != 0; }
    // A gain component (1000 when unset) and the pan; unknown handle: -1.
    int GetGain(int handle, int key) const;
    int GetPan(int handle) const;
    // The frame time the sound started; 0 for an unknown handle.
    uint32_t GetStartTime(int handle) const;
    // The sample frame of its file the sound plays now (see
    // CSoundPlayer::Position); 0 for an unknown handle.
    uint64_t GetPosition(int handle) const;
    // The player volume now (0..1000); -1 for an unknown handle.
    int GetVolume(int handle) const;
    std::vector<int> Handles() const;
    size_t Count() const { return m_objects.size(); }

    // Once per frame: remember the frame time, refill every player and run
    // the finish actions of those that ended.
    void Update(uint32_t now);
    // Avoid mode: every player keeps its place silently.
    void Pause(bool paused);
    // Removes every sound at once (an engine reset).
    void Clear();
    // Removes the sounds whose players played and stopped, in every manager.
    static void SweepAll();

private:
    CSoundObject* Find(int handle) const;
    void ApplyVolume(CSoundObject& object) const;
    void StopTween(CSoundObject& object, int key);
    void Remove(int handle);
    void Sweep();

    std::shared_ptr<CAudioMixer> m_mixer;
    std::shared_ptr<const CSoundLoaders> m_loaders;
    std::map<int, std::shared_ptr<CSoundObject>> m_objects;
    int m_nextHandle = 1;
    int m_master = 1000;
    bool m_muted = false;
    bool m_paused = false;
    uint32_t m_now = 0;
};

}  // namespace korvane

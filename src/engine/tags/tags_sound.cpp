// Sound tags: splay, sfadein, sstop, sfadeout, sxfade, sfade, span (music);
// seplay, sefadein, voice, sestop, sefadeout, sefade, sepan (effect
// channels); /voice. None of them waits. Also the engine's sound set-up,
// its frame steps (refill, volume variables) and the finish actions of
// setonsoundfinish.
#include "engine/korvane.h"
#include "engine/expr/korvane_variables.h"
#include "engine/tags/tag_attributes.h"
#include "fs/encoding.h"
#include "media/audio_mixer.h"
#include "media/sound_manager.h"
#include "platform/headless/headless_audio_device.h"

namespace korvane {

namespace {

std::string FileNotPlayableMessage() { return FromUtf8("指定されたファイルは見つからないか、非対応形式です。"); }

// A tag's "gain": absent means full gain (read literally as 0 it would
// make every plain play silent).
int GainAttr(const CScriptBlock& command) { return HasAttr(command, "gain") ? AttrInt(command, "gain") : 1000; }

// The value of an integer variable, or `fallback` when it does not exist.
int VariableOr(CKorvaneVariables& variables, const std::string& name, int fallback) {
    CVariant* value = variables.Find(name);
    return value ? value->GetInt() : fallback;
}

const std::string kUserGainPrefix = "s.segain.";

}  // namespace

void CKorvane::SetAudioDevice(IAudioDevice* device) {
    m_audioDevice = device;
    m_effects.reset();
    m_music.reset();
    m_mixer.reset();
    MakeSound();
}

void CKorvane::MakeSound() {
    if (m_mixer) return;
    IAudioDevice* device = m_audioDevice;
    if (!device) {
        m_ownAudioDevice = std::make_unique<CHeadlessAudioDevice>();
        device = m_ownAudioDevice.get();
    }
    m_mixer = std::make_shared<CAudioMixer>(device);
    auto loaders = std::make_shared<CSoundLoaders>(std::make_shared<CKorvanePackFileFactory>());
    m_music = std::make_unique<CSoundManager>(m_mixer, loaders);
    m_effects = std::make_unique<CSoundManager>(m_mixer, loaders);
    if (m_mixer->IsSilent() && m_audioDevice) {
        Log(kLevelWarning, "sound: no audio device (" + device->FailureText() + "); sounds play silently");
    }
}

CSoundManager& CKorvane::MusicManager() {
    MakeSound();
    return *m_music;
}

CSoundManager& CKorvane::EffectManager() {
    MakeSound();
    return *m_effects;
}

int CKorvane::EffectChannelHandle(const std::string& id) const {
    auto channel = m_effectChannels.find(id);
    if (channel == m_effectChannels.end() || !m_effects || !m_effects->Exists(channel->second)) return 0;
    return channel->second;
}

std::vector<std::string> CKorvane::EffectChannelIds() const {
    std::vector<std::string> ids;
    for (const auto& [id, handle] : m_effectChannels) ids.push_back(id);
    return ids;
}

bool CKorvane::EffectChannelPlays(const std::string& id) const {
    const int handle = EffectChannelHandle(id);
    return handle != 0 && m_effects->GetState(handle) != 0;
}

bool CKorvane::SyncChannelPlays() const {
    for (const std::string& id : m_reading.autoSyncChannels) {
        if (EffectChannelPlays(id)) return true;
    }
    return false;
}

// Frame step: refill every player (finish actions run here), then the
// device moves on by one frame where it runs on the frame clock. A device
// that ran dry since the last frame is logged: the refill came too late.
void CKorvane::UpdateMedia() {
    if (!m_mixer) return;
    if (const uint64_t starved = m_mixer->TakeStarvedFrames()) {
        Log(kLevelWarning, "sound: underrun: " + std::to_string(starved) + " frames of playing sound were not ready in time");
    }
    m_music->Update(m_now);
    m_effects->Update(m_now);
    m_mixer->Device()->AdvanceFrame();
}

// Frame step: the master volumes and the players' effect channel gains.
void CKorvane::ApplyVolumes() {
    if (!m_mixer) return;
    m_music->SetMaster(VariableOr(*m_variables, "s.bgmvol", 1000));
    m_effects->SetMaster(VariableOr(*m_variables, "s.sevol", 1000));
    for (const auto& [id, handle] : m_effectChannels) {
        if (m_effects->GetState(handle) == 0) continue;
        CVariant* gain = m_variables->Find(kUserGainPrefix + id);
        if (gain && gain->GetInt() != m_effects->GetGain(handle, CSoundManager::kGainUser)) {
            m_effects->SetGain(handle, CSoundManager::kGainUser, gain->GetInt(), 0);
        }
    }
}

void CKorvane::StartSound(CSoundManager& manager, int handle, const CScriptBlock& command, bool loop,
                          uint64_t fromFrame) {
    manager.SetGain(handle, CSoundManager::kGainTag, GainAttr(command), 0);
    if (HasAttr(command, "pan")) manager.SetPan(handle, AttrInt(command, "pan"), 0);
    manager.Play(handle, AttrInt(command, "time"), loop, fromFrame);
}

// splay, sfadein: a new current track ("loop" default on), fading in over "time".
void CKorvane::TagMusicPlay(CScriptBlock& command, bool restoring) {
    const bool loop = !HasAttr(command, "loop") || AttrFlag(command, "loop");
    if (!restoring) m_savedMusicTag = loop ? command : CScriptBlock();
    if (FastForwarding()) return;
    CSoundManager& music = MusicManager();
    music.Stop(m_musicHandle, 0);
    music.Stop(m_fadingMusicHandle, 0);
    m_fadingMusicHandle = 0;
    m_musicHandle = music.Load(AttrText(command, "file"));
    if (m_musicHandle == 0) {
        ReportError(kLevelError, command, FileNotPlayableMessage());
        return;
    }
    StartSound(music, m_musicHandle, command, loop, m_musicResumeFrame);
}

// sstop, sfadeout: the current track fades out over "time" and goes.
void CKorvane::TagMusicStop(CScriptBlock& command, bool restoring) {
    if (!restoring) m_savedMusicTag = CScriptBlock();
    if (FastForwarding()) return;
    MusicManager().Stop(m_musicHandle, AttrInt(command, "time"));
}

// sxfade: the current track fades out while the new one fades in over "time".
void CKorvane::TagMusicCrossFade(CScriptBlock& command, bool restoring) {
    const bool loop = !HasAttr(command, "loop") || AttrFlag(command, "loop");
    if (!restoring) m_savedMusicTag = loop ? command : CScriptBlock();
    if (FastForwarding()) return;
    CSoundManager& music = MusicManager();
    music.Stop(m_fadingMusicHandle, 0);
    m_fadingMusicHandle = m_musicHandle;
    m_musicHandle = music.Load(AttrText(command, "file"));
    music.Stop(m_fadingMusicHandle, AttrInt(command, "time"));
    if (m_musicHandle == 0) {
        ReportError(kLevelError, command, FileNotPlayableMessage());
        return;
    }
    StartSound(music, m_musicHandle, command, loop, m_musicResumeFrame);
}

// sfade: the current track's gain moves to "gain" over "time".
void CKorvane::TagMusicFade(CScriptBlock& command, bool restoring) {
    if (!restoring && !m_savedMusicTag.GetName().empty()) {
        m_savedMusicTag.SetAttribute("gain", AttrText(command, "gain"));
    }
    if (FastForwarding()) return;
    MusicManager().SetGain(m_musicHandle, CSoundManager::kGainTag, AttrInt(command, "gain"), AttrInt(command, "time"));
}

// span: the current track's pan moves to "pan" over "time".
void CKorvane::TagMusicPan(CScriptBlock& command, bool) {
    if (FastForwarding()) return;
    MusicManager().SetPan(m_musicHandle, AttrInt(command, "pan"), AttrInt(command, "time"));
}

// seplay, sefadein, voice: "file" on channel "id" ("loop" default off),
// cutting what the channel played; "skippable" sounds are left out while skipping.
void CKorvane::TagEffectPlay(CScriptBlock& command, bool restoring) {
    const bool voice = command.GetName() == "voice";
    if (voice) RecordText(command, restoring);
    // A saved game being restored replays its voice tags for the record only.
    if (voice && restoring && m_caret.state == EState::Loading) return;
    const std::string& id = AttrText(command, "id");
    const bool loop = HasAttr(command, "loop") && AttrFlag(command, "loop");
    if (!restoring) m_savedEffectTags[id] = loop ? command : CScriptBlock();
    if (FastForwarding()) return;
    CSoundManager& effects = EffectManager();
    if (auto channel = m_effectChannels.find(id); channel != m_effectChannels.end()) {
        effects.Stop(channel->second, 0);
        m_effectChannels.erase(channel);
    }
    if (AttrInt(command, "skippable") != 0 && IsSkipping()) return;
    const int handle = effects.Load(AttrText(command, "file"));
    if (handle == 0) {
        ReportError(kLevelError, command, FileNotPlayableMessage());
        return;
    }
    m_effectChannels[id] = handle;
    if (CVariant* gain = m_variables->Find(kUserGainPrefix + id)) {
        effects.SetGain(handle, CSoundManager::kGainUser, gain->GetInt(), 0);
    }
    StartSound(effects, handle, command, loop);
}

// sestop, sefadeout: channel "id" fades out over "time" and goes.
void CKorvane::TagEffectStop(CScriptBlock& command, bool restoring) {
    const std::string& id = AttrText(command, "id");
    if (!restoring) m_savedEffectTags.erase(id);
    if (FastForwarding()) return;
    EffectManager().Stop(EffectChannelHandle(id), AttrInt(command, "time"));
}

// sefade: channel "id"'s gain moves to "gain" over "time".
void CKorvane::TagEffectFade(CScriptBlock& command, bool) {
    if (FastForwarding()) return;
    EffectManager().SetGain(EffectChannelHandle(AttrText(command, "id")), CSoundManager::kGainTag,
                            AttrInt(command, "gain"), AttrInt(command, "time"));
}

// sepan: channel "id"'s pan moves to "pan" over "time".
void CKorvane::TagEffectPan(CScriptBlock& command, bool) {
    if (FastForwarding()) return;
    EffectManager().SetPan(EffectChannelHandle(AttrText(command, "id")), AttrInt(command, "pan"),
                           AttrInt(command, "time"));
}

// /voice: no sound; the end of the voiced text in the page record.
void CKorvane::TagVoiceEnd(CScriptBlock& command, bool restoring) { RecordText(command, restoring); }

void CKorvane::SetSoundFinishHandler(const CScriptBlock& command, bool attach) {
    int handle = m_musicHandle;
    CSoundManager* manager = &MusicManager();
    if (HasAttr(command, "id")) {
        handle = EffectChannelHandle(AttrText(command, "id"));
        manager = &EffectManager();
    }
    if (handle == 0 || !manager->Exists(handle)) return;  // no such channel: nothing happens
    if (!attach) {
        manager->SetFinishAction(handle, nullptr);
        return;
    }
    CScriptBlock handler = command;
    if (HasAttr(handler, "label") && !HasAttr(handler, "file")) handler.SetAttribute("file", m_caret.file);
    manager->SetFinishAction(handle, [this, handler] { RunOrDeferEventHandler(handler); });
}

}  // namespace korvane

// CSoundManager: handles, gain components, fades through the tween table.
#include "media/sound_manager.h"

#include <algorithm>
#include <cmath>

#include "display/tween.h"
#include "display/tween_table.h"

namespace korvane {

namespace {

// Every live manager, for the sweep of Load. Main thread only.
std::vector<CSoundManager*>& Managers() {
    // The list is a function-local static, so it is built on first use by whichever manager
    // registers first.
    static std::vector<CSoundManager*> managers;
    return managers;
}

}  // namespace

// A component that was never set counts as 1000, so it multiplies the volume by one.
int CSoundManager::CSoundObject::Gain(int key) const {
    auto found = gains.find(key);
    return found == gains.end() ? 1000 : found->second;
}

// The manager registers here and unregisters in the destructor, so SweepAll only reaches managers
// that are still alive.
CSoundManager::CSoundManager(std::shared_ptr<CAudioMixer> mixer, std::shared_ptr<const CSoundLoaders> loaders)
    : m_mixer(std::move(mixer)), m_loaders(std::move(loaders)) {
    Managers().push_back(this);
}

CSoundManager::~CSoundManager() {
    auto& managers = Managers();
    managers.erase(std::remove(managers.begin(), managers.end(), this), managers.end());
    Clear();
}

void CSoundManager::SweepAll() {
    for (CSoundManager* manager : Managers()) manager->Sweep();
}

// The object's tweens are stopped before it is erased. Their callbacks hold only weak pointers, so
// a step that still ran would find no object and do nothing.
void CSoundManager::Sweep() {
    for (auto object = m_objects.begin(); object != m_objects.end();) {
        if (object->second->player->HasEnded()) {
            for (const auto& [key, id] : object->second->tweens) CTweenTable::Global().Stop(id);
            object = m_objects.erase(object);
        } else {
            ++object;
        }
    }
}

// Ended sounds are freed only here, when some manager loads a new sound. A missing loader set, an
// unreadable name or a failed player Open returns 0 without using up a handle. The volume is
// applied before the object joins the table, so a new sound starts at the master volume.
int CSoundManager::Load(const std::string& name) {
    SweepAll();
    if (!m_loaders) return 0;
    std::unique_ptr<ISound> source = m_loaders->Load(name);
    if (!source) return 0;
    auto player = std::make_unique<CSoundPlayer>(m_mixer);
    if (player->Open(std::move(source), false)) return 0;
    auto object = std::make_shared<CSoundObject>();
    object->manager = this;
    object->handle = m_nextHandle++;
    object->player = std::move(player);
    ApplyVolume(*object);
    m_objects[object->handle] = object;
    return object->handle;
}

CSoundManager::CSoundObject* CSoundManager::Find(int handle) const {
    auto found = m_objects.find(handle);
    return found == m_objects.end() ? nullptr : found->second.get();
}

void CSoundManager::ApplyVolume(CSoundObject& object) const {
    double volume = 0.0;
    if (!m_muted) {
        volume = m_master;
        for (const auto& [key, value] : object.gains) volume = volume * value / 1000.0;
    }
    object.player->SetVolume(int(std::floor(volume + 0.5)));
}

// This does nothing when no tween runs under the key. Erasing the entry keeps the tweens map to
// running tweens only.
void CSoundManager::StopTween(CSoundObject& object, int key) {
    auto found = object.tweens.find(key);
    if (found == object.tweens.end()) return;
    CTweenTable::Global().Stop(found->second);
    object.tweens.erase(found);
}

// An unknown handle reports failure. Any fade tween is cancelled first, including a fade-out
// started by Stop, which also cancels its removal. With a fade, the component drops to 0 and is
// applied before Start, so the sound begins silent and then rises to 1000. Without a fade, the
// fade component keeps whatever value it had. A manager in the paused state pauses the newly
// started player at once.
bool CSoundManager::Play(int handle, int fadeMs, bool loop, uint64_t fromFrame) {
    CSoundObject* object = Find(handle);
    if (!object) return true;
    StopTween(*object, kGainFade);
    if (fadeMs > 0) {
        object->gains[kGainFade] = 0;
        ApplyVolume(*object);
        SetGain(handle, kGainFade, 1000, fadeMs);
    }
    if (object->player->Start(loop, m_now, fromFrame)) return true;
    if (m_paused) object->player->SetPaused(true);
    return false;
}

// The fade-out runs from the current fade gain, not from 1000, so a half-finished fade-in fades
// out from where it stands. Removal happens in the tween's completion. Both callbacks capture only
// a weak pointer, so a sound that was already swept or cleared is left alone.
void CSoundManager::Stop(int handle, int fadeMs) {
    CSoundObject* object = Find(handle);
    if (!object) return;
    StopTween(*object, kGainFade);
    if (fadeMs <= 0) {
        Remove(handle);
        return;
    }
    // Find has just succeeded, so operator[] reads an existing entry and inserts nothing.
    std::weak_ptr<CSoundObject> weak = m_objects[handle];
    auto tween = std::make_unique<TTween<int>>(
        [weak](int value) {
            if (auto live = weak.lock()) {
                live->gains[kGainFade] = value;
                live->manager->ApplyVolume(*live);
            }
        },
        object->Gain(kGainFade), 0, fadeMs);
    tween->SetCompletion([weak] {
        if (auto live = weak.lock()) live->manager->Remove(live->handle);
    });
    object->tweens[kGainFade] = CTweenTable::Global().Register(std::move(tween));
}

// The local shared pointer keeps the object alive after the erase while its tweens are stopped.
// This also covers a call from that object's own fade-out completion.
void CSoundManager::Remove(int handle) {
    auto found = m_objects.find(handle);
    if (found == m_objects.end()) return;
    std::shared_ptr<CSoundObject> object = found->second;
    m_objects.erase(found);
    for (const auto& [key, id] : object->tweens) CTweenTable::Global().Stop(id);
}

// A tween starts from the component's current value, which is 1000 when unset. Its completion only
// forgets the tween id; the component keeps the target it reached.
void CSoundManager::SetGain(int handle, int key, int value, int timeMs) {
    CSoundObject* object = Find(handle);
    if (!object) return;
    StopTween(*object, key);
    value = std::clamp(value, 0, 1000);
    if (timeMs <= 0) {
        object->gains[key] = value;
        ApplyVolume(*object);
        return;
    }
    std::weak_ptr<CSoundObject> weak = m_objects[handle];
    auto tween = std::make_unique<TTween<int>>(
        [weak, key](int current) {
            if (auto live = weak.lock()) {
                live->gains[key] = current;
                live->manager->ApplyVolume(*live);
            }
        },
        object->Gain(key), value, timeMs);
    tween->SetCompletion([weak, key] {
        if (auto live = weak.lock()) live->tweens.erase(key);
    });
    object->tweens[key] = CTweenTable::Global().Register(std::move(tween));
}

// Pan is not a gain component: it goes straight to the player, and only its tween is tracked,
// under kPanKey.
void CSoundManager::SetPan(int handle, int pan, int timeMs) {
    CSoundObject* object = Find(handle);
    if (!object) return;
    StopTween(*object, kPanKey);
    pan = std::clamp(pan, -1000, 1000);
    if (timeMs <= 0) {
        object->player->SetPan(pan);
        return;
    }
    std::weak_ptr<CSoundObject> weak = m_objects[handle];
    auto tween = std::make_unique<TTween<int>>(
        [weak](int current) {
            if (auto live = weak.lock()) live->player->SetPan(current);
        },
        object->player->GetPan(), pan, timeMs);
    tween->SetCompletion([weak] {
        if (auto live = weak.lock()) live->tweens.erase(kPanKey);
    });
    object->tweens[kPanKey] = CTweenTable::Global().Register(std::move(tween));
}

// While muted, the new master is only stored, because ApplyVolume would give 0 anyway. Mute(false)
// reapplies it later.
void CSoundManager::SetMaster(int value) {
    value = std::clamp(value, 0, 1000);
    if (value == m_master) return;
    m_master = value;
    if (m_muted) return;
    for (auto& [handle, object] : m_objects) ApplyVolume(*object);
}

void CSoundManager::Mute(bool muted) {
    m_muted = muted;
    for (auto& [handle, object] : m_objects) ApplyVolume(*object);
}

void CSoundManager::SetFinishAction(int handle, CAction action) {
    if (CSoundObject* object = Find(handle)) object->player->SetFinish(std::move(action));
}

int CSoundManager::GetState(int handle) const {
    const CSoundObject* object = Find(handle);
    return object ? int(object->player->GetState()) : 0;
}

int CSoundManager::GetGain(int handle, int key) const {
    const CSoundObject* object = Find(handle);
    return object ? object->Gain(key) : -1;
}

int CSoundManager::GetPan(int handle) const {
    const CSoundObject* object = Find(handle);
    return object ? object->player->GetPan() : -1;
}

int CSoundManager::GetVolume(int handle) const {
    const CSoundObject* object = Find(handle);
    return object ? object->player->GetVolume() : -1;
}

uint32_t CSoundManager::GetStartTime(int handle) const {
    const CSoundObject* object = Find(handle);
    return object ? object->player->GetStartTime() : 0;
}

uint64_t CSoundManager::GetPosition(int handle) const {
    const CSoundObject* object = Find(handle);
    return object ? object->player->Position() : 0;
}

std::vector<int> CSoundManager::Handles() const {
    std::vector<int> handles;
    for (const auto& [handle, object] : m_objects) handles.push_back(handle);
    return handles;
}

// The copies of the shared pointers keep every object alive for the walk, even if a finish action
// removes it from the table.
void CSoundManager::Update(uint32_t now) {
    m_now = now;
    // A finish action may start or stop sounds: walk a copy of the table.
    std::vector<std::shared_ptr<CSoundObject>> objects;
    for (const auto& [handle, object] : m_objects) objects.push_back(object);
    for (const auto& object : objects) object->player->Refill();
}

// The flag is kept so that Play pauses sounds that start while the manager is paused.
void CSoundManager::Pause(bool paused) {
    m_paused = paused;
    for (auto& [handle, object] : m_objects) object->player->SetPaused(paused);
}

// The handles are copied first, because Remove erases entries from m_objects.
void CSoundManager::Clear() {
    std::vector<int> handles = Handles();
    for (int handle : handles) Remove(handle);
}

}  // namespace korvane

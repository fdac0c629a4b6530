// The tween table: every running tween, advanced once per frame.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <unordered_map>

#include "display/tween.h"

namespace korvane {

// Owns running tweens under int ids. The engine has one (Global()); its
// frame step calls AdvanceAll with the frame time before commands run.
// A tween is destroyed the moment it reports finished, so an id that Find
// no longer knows belongs to a finished tween. Ids start at 1 and are never
// reused within a run (0 is never an id, so callers may use it as "none").
// Main thread only.
class CTweenTable {
public:
    CTweenTable() = default;
    CTweenTable(const CTweenTable&) = delete;
    CTweenTable& operator=(const CTweenTable&) = delete;

    // The engine's process-wide table.
    static CTweenTable& Global();

    // Takes the tween and returns its new id. While AdvanceAll runs (a
    // completion starting a tween) the tween waits in the staging map and is
    // first advanced in the next frame. A null tween is not registered: 0.
    int Register(std::unique_ptr<ITween> tween);
    // The tween under `id`, live or staged; null when unknown or finished.
    ITween* Find(int id) const;
    bool Contains(int id) const { return Find(id) != nullptr; }
    // Stop or Finish of the tween under `id`; an unknown id is ignored. The
    // tween leaves the table at the next AdvanceAll.
    void Stop(int id);
    void Finish(int id);

    // Advances every live tween to `now` and destroys those that finished;
    // then tweens registered meanwhile become live. Not re-entrant.
    void AdvanceAll(uint32_t now);

    // Live and staged tweens.
    size_t Count() const { return m_live.size() + m_staging.size(); }
    // Destroys every tween without touching targets or running completions
    // (engine reset). Not while AdvanceAll runs.
    void Clear();

private:
    std::unordered_map<int, std::unique_ptr<ITween>> m_live;
    std::unordered_map<int, std::unique_ptr<ITween>> m_staging;
    int m_lastId = 0;
    bool m_advancing = false;
};

}  // namespace korvane

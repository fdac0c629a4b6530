// CIntroLoopSound: an intro ("name_a") that continues with a loop ("name_b").
#pragma once

#include <memory>

#include "media/sound.h"

namespace korvane {

// Reads the intro; when it runs out within a request, reading switches to
// the loop part for the rest of that request and for good. Rewind after the
// switch rewinds only the loop part, so a looping play plays the intro once
// and repeats the loop part. Both parts have the same format (the loaders
// ignore a loop part that differs).
class CIntroLoopSound final : public ISound {
public:
    CIntroLoopSound(std::unique_ptr<ISound> intro, std::unique_ptr<ISound> loop)
        : m_intro(std::move(intro)), m_loop(std::move(loop)) {}

    // The parts are open already.
    bool Open(CFile&) override { return false; }
    bool LoadAll() override { return m_intro->LoadAll() || m_loop->LoadAll(); }
    size_t Read(void* buffer, size_t bytes) override;
    bool Rewind() override { return m_inLoop ? m_loop->Rewind() : m_intro->Rewind(); }
    int GetSampleRate() const override { return m_intro->GetSampleRate(); }
    int GetBitsPerSample() const override { return m_intro->GetBitsPerSample(); }
    int GetChannels() const override { return m_intro->GetChannels(); }
    uint64_t GetDataSize() const override { return m_intro->GetDataSize(); }
    uint64_t GetLoopDataSize() const override { return m_loop->GetDataSize(); }
    bool InLoop() const { return m_inLoop; }

private:
    std::unique_ptr<ISound> m_intro;
    std::unique_ptr<ISound> m_loop;
    bool m_inLoop = false;
};

}  // namespace korvane

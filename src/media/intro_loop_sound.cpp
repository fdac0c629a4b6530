// CIntroLoopSound: the switch from the intro to the loop part.
#include "media/intro_loop_sound.h"

namespace korvane {

size_t CIntroLoopSound::Read(void* buffer, size_t bytes) {
    auto* out = static_cast<uint8_t*>(buffer);
    size_t done = 0;
    if (!m_inLoop) {
        done = m_intro->Read(out, bytes);
        if (done == bytes) return done;
        m_inLoop = true;
        m_loop->Rewind();
    }
    return done + m_loop->Read(out + done, bytes - done);
}

}  // namespace korvane

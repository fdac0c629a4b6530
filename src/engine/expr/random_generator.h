// CRandomGenerator: the engine's one random source for scripts and Lua.
#pragma once

#include <cstdint>
#include <random>

namespace korvane {

class CRandomGenerator {
public:
    // The engine seeds it once, with the current time in seconds.
    explicit CRandomGenerator(uint32_t seed) : m_engine(seed) {}

    // Uniform in 0..65535: the high 16 bits of one 32-bit draw, exact
    // because 2^32 is a multiple of 65536.
    int32_t Draw() { return int32_t(m_engine() >> 16); }

private:
    std::mt19937 m_engine;
};

}  // namespace korvane

// Per-row blend routines chosen once per draw (no per-pixel dispatch).
#pragma once

#include <cstdint>

#include "gfx/blend.h"

namespace korvane {

// Blends `count` 32-bit pixels of `source` into `target`.
using FBlendRow = void (*)(uint8_t* target, const uint8_t* source, int count, int alpha, uint32_t colourKey);

// Instruction sets the routines are built for: the x86-64 baseline (SSE2;
// portable vector code elsewhere) and AVX2 with FMA, chosen at run time.
enum class EBlendCpu { Baseline, Avx2 };

// Whether this processor runs the routines built for `cpu`.
bool HasBlendCpu(EBlendCpu cpu);

// The routine for mode × source kind (1 or 2) × constant alpha below 255 ×
// target kind (1 or 2), for the best instruction set this processor has;
// null for 8-bit kinds and unknown modes.
FBlendRow SelectBlendRow(ELayerMode mode, int sourceKind, bool faded, int targetKind);
// The same for a given instruction set (tests compare them all); null also
// when the processor lacks it. All of them give the same pixels.
FBlendRow SelectBlendRow(ELayerMode mode, int sourceKind, bool faded, int targetKind, EBlendCpu cpu);

}  // namespace korvane

// Vector blend routines, several pixels per step; included by blend_rows.cpp
// once per instruction set, inside a namespace that defines `kPixels` (pixels
// per step) and `SQuotient` (the float division of the alpha-target
// compositing, bit for bit that of the scalar routine). Uses the scalar
// channel formulas and rows of the enclosing namespace; the scalar rows
// finish the last pixels of a row.
// No include guard: the file is meant to be read more than once.

// `U32` (one lane per pixel, channels planar) and `U16` (half the pixels,
// their channels interleaved in 16-bit lanes) come from the including
// namespace, with Widen (pixel bytes to two U16), Narrow (back) and
// BroadcastAlpha (each pixel's alpha lane into its four lanes), Merge
// (four planar channels, each at most 255 where it matters, into pixels)
// and AnyLane (whether any lane of a mask is set).
template <class V>
KORVANE_INLINE V LoadPixels(const uint8_t* p) {
    V v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

template <class V>
KORVANE_INLINE void StorePixels(uint8_t* p, V v) {
    std::memcpy(p, &v, sizeof v);
}

// All ones in the lanes of pixels whose RGB equals the key's.
template <class V>
KORVANE_INLINE V KeyedLanes(V s, uint32_t key) {
    return V(((s ^ (key & 0xFFFFFFu)) & 0xFFFFFFu) == 0);
}

// Opaque target, channels interleaved in 16-bit lanes.
template <ELayerMode kMode, bool kAlphaSource, bool kFaded>
KORVANE_INLINE void OpaqueTargetStep(uint8_t* d, const uint8_t* s, int a, uint32_t key) {
    const U32 sv = LoadPixels<U32>(s);
    const U32 dv = LoadPixels<U32>(d);
    U16 sLow, sHigh, dLow, dHigh;
    Widen(sv, &sLow, &sHigh);
    Widen(dv, &dLow, &dHigh);
    const U16 a16 = U16{} + uint16_t(a);
    const U16 rLow = OpaqueChannel<kMode, kAlphaSource, kFaded, U16>(sLow, dLow, BroadcastAlpha(sLow), a16);
    const U16 rHigh = OpaqueChannel<kMode, kAlphaSource, kFaded, U16>(sHigh, dHigh, BroadcastAlpha(sHigh), a16);
    U32 out = (Narrow(rLow, rHigh) & 0xFFFFFFu) | (dv & 0xFF000000u);
    if constexpr (kMode == ELayerMode::ColourKey) {
        const U32 keyed = KeyedLanes(sv, key);
        out = (out & ~keyed) | (dv & keyed);
    }
    StorePixels(d, out);
}

// Target with alpha. The integer part works on channel pairs, B and R in
// the 16-bit halves of one pixel's 32-bit lane and G and A in another, so
// each multiply serves two channels; every product stays below 2^16. The
// division is then done per channel, one pixel per 32-bit lane. Where f is
// 0 the division may see a zero scale; those lanes keep the target,
// whatever the division gave.
template <ELayerMode kMode, bool kAlphaSource, bool kFaded>
KORVANE_INLINE void AlphaTargetStep(uint8_t* d, const uint8_t* s, int a, uint32_t key) {
    constexpr bool kUseSourceAlpha = kAlphaSource && kMode != ELayerMode::ColourKey;
    const U32 sv = LoadPixels<U32>(s);
    const U32 dv = LoadPixels<U32>(d);
    const U32 T = dv >> 24;
    const U16 T16 = U16(T * 0x10001u);
    const U16 dBR = U16(dv & 0x00FF00FFu);
    const U16 dGA = U16((dv >> 8) & 0x00FF00FFu);
    const U16 wBR = WeightedSource<kMode, U16>(U16(sv & 0x00FF00FFu), dBR, T16);
    const U16 wGA = WeightedSource<kMode, U16>(U16((sv >> 8) & 0x00FF00FFu), dGA, T16);
    U32 keep = U32{};
    if constexpr (kMode == ELayerMode::ColourKey) {
        keep = KeyedLanes(sv, key);
    }
    U32 out;
    if constexpr (!kUseSourceAlpha && !kFaded) {
        // Each half holds at most 255: B, G and R fall into place; the
        // alpha byte becomes 255.
        out = U32(wBR) | U32(wGA) << 8 | 0xFF000000u;
    } else {
        const U32 au = U32{} + uint32_t(a);
        U32 f;
        if constexpr (kUseSourceAlpha) {
            f = kFaded ? ((sv >> 24) * au) >> 8 : sv >> 24;
        } else {
            f = au;
        }
        keep |= U32(f == 0);
        if (!AnyLane(~keep)) {
            return;  // nothing to draw in this step
        }
        const U16 f16 = U16(f * 0x10001u);
        if (!AnyLane(U32(f != 255))) {
            // Opaque everywhere: newT = 255, the scale is exactly 1 and
            // each channel is f·s' >> 8. In the alpha half s' = 256 gives 255.
            const U16 wGA256 = U16((U32(wGA) & 0xFFFFu) | 0x01000000u);
            out = U32((f16 * wBR) >> 8) | U32((f16 * wGA256) >> 8) << 8;
            StorePixels(d, (out & ~keep) | (dv & keep));
            return;
        }
        const U16 kept16 = 255 - f16;
        // ((d·T >> 8)(255 − f) >> 8) + (f·s' >> 8) for each channel; with
        // d = s' = 256 in the alpha half the same formula gives the new
        // alpha ((T(255 − f) >> 8) + f).
        const U16 dGA256 = U16((U32(dGA) & 0xFFFFu) | 0x01000000u);
        const U16 wGA256 = U16((U32(wGA) & 0xFFFFu) | 0x01000000u);
        const U32 numBR = U32(((((dBR * T16) >> 8) * kept16) >> 8) + ((f16 * wBR) >> 8));
        const U32 numGA = U32(((((dGA256 * T16) >> 8) * kept16) >> 8) + ((f16 * wGA256) >> 8));
        const U32 newT = numGA >> 16;
        const SQuotient quotient{I32(newT)};
        const auto divide = [&](U32 num) {
            return U32(__builtin_convertvector(quotient.Of(__builtin_convertvector(I32(num), F32)), I32));
        };
        out = Merge(divide(numBR & 0xFFFFu), divide(numGA & 0xFFFFu), divide(numBR >> 16), newT);
    }
    StorePixels(d, (out & ~keep) | (dv & keep));
}

template <ELayerMode kMode, bool kAlphaSource, bool kFaded>
void OpaqueTargetRowLanes(uint8_t* d, const uint8_t* s, int n, int a, uint32_t key) {
    int i = 0;
    for (; i + kPixels <= n; i += kPixels) {
        OpaqueTargetStep<kMode, kAlphaSource, kFaded>(d + i * 4, s + i * 4, a, key);
    }
    OpaqueTargetRow<kMode, kAlphaSource, kFaded>(d + i * 4, s + i * 4, n - i, a, key);
}

template <ELayerMode kMode, bool kAlphaSource, bool kFaded>
void AlphaTargetRowLanes(uint8_t* d, const uint8_t* s, int n, int a, uint32_t key) {
    int i = 0;
    for (; i + kPixels <= n; i += kPixels) {
        AlphaTargetStep<kMode, kAlphaSource, kFaded>(d + i * 4, s + i * 4, a, key);
    }
    AlphaTargetRow<kMode, kAlphaSource, kFaded>(d + i * 4, s + i * 4, n - i, a, key);
}

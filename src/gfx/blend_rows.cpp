// Per-row blend routines: 8-bit integer arithmetic with shifts by 8; the
// division by 255 appears only when compositing over a target's own alpha.
#include "gfx/blend_rows.h"

#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#if defined(__x86_64__)
#include <immintrin.h>
#endif

namespace korvane {
namespace {

constexpr int Sat(int x) { return x > 255 ? 255 : x; }

inline int Mix(int s, int d, int k) { return (uint16_t(256 - k) * d + uint16_t(k) * s) >> 8; }

// Channel result on an opaque target. s, d: source and target channel;
// A: source alpha; a: constant alpha. Right shifts of negative differences
// round towards minus infinity, which the results depend on.
template <ELayerMode kMode, bool kAlphaSource, bool kFaded>
inline int OpaqueChannel(int s, int d, int A, int a) {
    if constexpr (kMode == ELayerMode::Normal || kMode == ELayerMode::ColourKey) {
        // d + (k(s − d) >> 8) with the floor of the shift equals
        // ((256 − k)d + ks) >> 8: non-negative and below 2^16, so the
        // vectoriser can use 16-bit lanes. The faded alpha source applies
        // this twice (first α, then A), as d + (A·(α(s − d) >> 8) >> 8) does.
        if constexpr (!kAlphaSource && !kFaded) {
            return s;
        } else if constexpr (!kAlphaSource) {
            return Mix(s, d, a);
        } else if constexpr (!kFaded) {
            return Mix(s, d, A);
        } else {
            return Mix(Mix(s, d, a), d, A);
        }
    } else if constexpr (kMode == ELayerMode::Add) {
        if constexpr (!kAlphaSource && !kFaded) {
            return Sat(s + d);
        } else if constexpr (!kAlphaSource) {
            return Sat(d + ((a * s) >> 8));
        } else if constexpr (!kFaded) {
            return Sat(d + (s * A) / 256);
        } else {
            return Sat(d + ((A * ((a * s) >> 8)) >> 8));
        }
    } else if constexpr (kMode == ELayerMode::Multiply) {
        if constexpr (!kAlphaSource && !kFaded) {
            return (s * d) >> 8;
        } else if constexpr (!kAlphaSource) {
            return (d * (255 - ((a * (255 - s)) >> 8))) >> 8;
        } else if constexpr (!kFaded) {
            return (d * (255 - ((A * (255 - s)) >> 8))) >> 8;
        } else {
            return (d * (255 - ((A * ((a * (255 - s)) >> 8)) >> 8))) >> 8;
        }
    } else {
        int sp = s;
        if constexpr (!kAlphaSource && kFaded) {
            sp = (a * s) >> 8;
        } else if constexpr (kAlphaSource && !kFaded) {
            sp = (s * A) / 256;
        } else if constexpr (kAlphaSource && kFaded) {
            sp = (A * ((a * s) >> 8)) >> 8;
        }
        return Sat(d + sp - (d * sp) / 256);
    }
}

inline bool IsKeyed(const uint8_t* s, uint32_t key) {
    return s[0] == uint8_t(key) && s[1] == uint8_t(key >> 8) && s[2] == uint8_t(key >> 16);
}

void CopyRow(uint8_t* d, const uint8_t* s, int n, int, uint32_t) {
    std::memcpy(d, s, size_t(n) * 4);
}

// Opaque target: RGB blended, the target's alpha byte kept.
template <ELayerMode kMode, bool kAlphaSource, bool kFaded>
void OpaqueTargetRow(uint8_t* d, const uint8_t* s, int n, int a, uint32_t key) {
    for (int i = 0; i < n; ++i, d += 4, s += 4) {
        const int A = s[3];
        const bool skip = kMode == ELayerMode::ColourKey && IsKeyed(s, key);
        // All four bytes in one group (the alpha byte rewritten with itself)
        // so the vectoriser sees whole pixels.
        for (int c = 0; c < 4; ++c) {
            const int r = OpaqueChannel<kMode, kAlphaSource, kFaded>(s[c], d[c], A, a);
            d[c] = (skip || c == 3) ? d[c] : uint8_t(r);
        }
    }
}

// The mode's full-strength result, used in place of s over a target alpha.
template <ELayerMode kMode>
inline int ModeResult(int s, int d) {
    if constexpr (kMode == ELayerMode::Add) {
        return Sat(s + d);
    } else if constexpr (kMode == ELayerMode::Multiply) {
        return (s * d) >> 8;
    } else if constexpr (kMode == ELayerMode::Screen) {
        return Sat(s + d - (s * d) / 256);
    } else {
        return s;
    }
}

// The source colour weighted by the target alpha T: the mode where the
// target is opaque, the plain source where it is transparent.
template <ELayerMode kMode>
inline int WeightedSource(int s, int d, int T) {
    if constexpr (kMode == ELayerMode::Normal || kMode == ELayerMode::ColourKey) {
        return s;
    } else {
        return ((T * ModeResult<kMode>(s, d)) >> 8) + ((s * (255 - T)) >> 8);
    }
}

// Target with alpha: "over" compositing onto the target's own alpha T.
// Colour key treats every source as opaque. A pixel whose effective alpha
// is 0 leaves the target unchanged.
template <ELayerMode kMode, bool kAlphaSource, bool kFaded>
void AlphaTargetRow(uint8_t* d, const uint8_t* s, int n, int a, uint32_t key) {
    constexpr bool kUseSourceAlpha = kAlphaSource && kMode != ELayerMode::ColourKey;
    for (int i = 0; i < n; ++i, d += 4, s += 4) {
        if (kMode == ELayerMode::ColourKey && IsKeyed(s, key)) {
            continue;
        }
        const int T = d[3];
        if constexpr (!kUseSourceAlpha && !kFaded) {
            for (int c = 0; c < 3; ++c) {
                d[c] = uint8_t(WeightedSource<kMode>(s[c], d[c], T));
            }
            d[3] = 255;
            continue;
        }
        const int A = s[3];
        const int f = kUseSourceAlpha ? (kFaded ? (A * a) >> 8 : A) : a;
        if (f == 0) {
            continue;
        }
        const int newT = ((T * (255 - f)) >> 8) + f;
        const float scale = float(newT) / 255.0f;
        for (int c = 0; c < 3; ++c) {
            const int dc = d[c];
            const int sc = WeightedSource<kMode>(s[c], dc, T);
            const int num = ((((dc * T) / 256) * (255 - f)) >> 8) + ((f * sc) >> 8);
            const int v = int(float(num) / scale);
            d[c] = uint8_t(v > 255 ? 255 : v);
        }
        d[3] = uint8_t(newT);
    }
}

#if defined(__SSE2__)
// Mix(s, d, k) on eight 16-bit lanes: (256 − k)d + ks stays below 2^16, so
// the wrapping 16-bit multiplies and add are exact.
inline __m128i Mix16(__m128i s, __m128i d, __m128i k) {
    const __m128i inv = _mm_sub_epi16(_mm_set1_epi16(256), k);
    return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(inv, d), _mm_mullo_epi16(k, s)), 8);
}

// Each pixel's alpha lane copied into its four lanes.
inline __m128i BroadcastAlpha16(__m128i v) {
    return _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0xFF), 0xFF);
}

template <bool kAlphaSource, bool kFaded>
inline __m128i NormalHalf(__m128i s, __m128i d, __m128i a) {
    if constexpr (!kAlphaSource) {
        return Mix16(s, d, a);
    } else if constexpr (!kFaded) {
        return Mix16(s, d, BroadcastAlpha16(s));
    } else {
        return Mix16(Mix16(s, d, a), d, BroadcastAlpha16(s));
    }
}

// Normal mode on an opaque target, four pixels per step; the same integers
// as OpaqueTargetRow, which finishes the last pixels of the row.
template <bool kAlphaSource, bool kFaded>
void NormalOpaqueTargetRow(uint8_t* d, const uint8_t* s, int n, int a, uint32_t key) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i alpha = _mm_set1_epi16(short(a));
    const __m128i alphaBytes = _mm_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i sv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i * 4));
        const __m128i dv = _mm_loadu_si128(reinterpret_cast<const __m128i*>(d + i * 4));
        const __m128i lo = NormalHalf<kAlphaSource, kFaded>(_mm_unpacklo_epi8(sv, zero), _mm_unpacklo_epi8(dv, zero), alpha);
        const __m128i hi = NormalHalf<kAlphaSource, kFaded>(_mm_unpackhi_epi8(sv, zero), _mm_unpackhi_epi8(dv, zero), alpha);
        const __m128i mixed = _mm_packus_epi16(lo, hi);
        const __m128i out = _mm_or_si128(_mm_andnot_si128(alphaBytes, mixed), _mm_and_si128(alphaBytes, dv));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(d + i * 4), out);
    }
    OpaqueTargetRow<ELayerMode::Normal, kAlphaSource, kFaded>(d + i * 4, s + i * 4, n - i, a, key);
}
#endif

#if defined(__SSE2__) && defined(__x86_64__)
// The same on 256-bit registers for processors with AVX2 (chosen at run
// time): unpack, shuffle and pack work per 128-bit half, so pixel order and
// results are those of the SSE2 routine.
#define KORVANE_AVX2 __attribute__((target("avx2")))

KORVANE_AVX2 inline __m256i Mix16Avx2(__m256i s, __m256i d, __m256i k) {
    const __m256i inv = _mm256_sub_epi16(_mm256_set1_epi16(256), k);
    return _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(inv, d), _mm256_mullo_epi16(k, s)), 8);
}

KORVANE_AVX2 inline __m256i BroadcastAlpha16Avx2(__m256i v) {
    return _mm256_shufflehi_epi16(_mm256_shufflelo_epi16(v, 0xFF), 0xFF);
}

template <bool kAlphaSource, bool kFaded>
KORVANE_AVX2 inline __m256i NormalHalfAvx2(__m256i s, __m256i d, __m256i a) {
    if constexpr (!kAlphaSource) {
        return Mix16Avx2(s, d, a);
    } else if constexpr (!kFaded) {
        return Mix16Avx2(s, d, BroadcastAlpha16Avx2(s));
    } else {
        return Mix16Avx2(Mix16Avx2(s, d, a), d, BroadcastAlpha16Avx2(s));
    }
}

template <bool kAlphaSource, bool kFaded>
KORVANE_AVX2 void NormalOpaqueTargetRowAvx2(uint8_t* d, const uint8_t* s, int n, int a, uint32_t key) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i alpha = _mm256_set1_epi16(short(a));
    const __m256i alphaBytes = _mm256_set1_epi32(int(0xFF000000u));
    int i = 0;
    for (; i + 8 <= n; i += 8) {
        const __m256i sv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + i * 4));
        const __m256i dv = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(d + i * 4));
        const __m256i lo =
            NormalHalfAvx2<kAlphaSource, kFaded>(_mm256_unpacklo_epi8(sv, zero), _mm256_unpacklo_epi8(dv, zero), alpha);
        const __m256i hi =
            NormalHalfAvx2<kAlphaSource, kFaded>(_mm256_unpackhi_epi8(sv, zero), _mm256_unpackhi_epi8(dv, zero), alpha);
        const __m256i mixed = _mm256_packus_epi16(lo, hi);
        const __m256i out = _mm256_or_si256(_mm256_andnot_si256(alphaBytes, mixed), _mm256_and_si256(alphaBytes, dv));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(d + i * 4), out);
    }
    NormalOpaqueTargetRow<kAlphaSource, kFaded>(d + i * 4, s + i * 4, n - i, a, key);
}
#undef KORVANE_AVX2
#endif

template <ELayerMode kMode>
FBlendRow SelectForMode(bool alphaSource, bool faded, bool alphaTarget) {
    if (alphaTarget) {
        if (alphaSource) {
            return faded ? AlphaTargetRow<kMode, true, true> : AlphaTargetRow<kMode, true, false>;
        }
        return faded ? AlphaTargetRow<kMode, false, true> : AlphaTargetRow<kMode, false, false>;
    }
    if (alphaSource) {
        return faded ? OpaqueTargetRow<kMode, true, true> : OpaqueTargetRow<kMode, true, false>;
    }
    return faded ? OpaqueTargetRow<kMode, false, true> : OpaqueTargetRow<kMode, false, false>;
}

}  // namespace

FBlendRow SelectBlendRow(ELayerMode mode, int sourceKind, bool faded, int targetKind) {
    const bool sourceOk = sourceKind == ISurface::kPixelBits32Opaque || sourceKind == ISurface::kPixelBits32Alpha;
    const bool targetOk = targetKind == ISurface::kPixelBits32Opaque || targetKind == ISurface::kPixelBits32Alpha;
    if (!sourceOk || !targetOk) {
        return nullptr;
    }
    const bool alphaSource = sourceKind == ISurface::kPixelBits32Alpha;
    const bool alphaTarget = targetKind == ISurface::kPixelBits32Alpha;
    switch (mode) {
        case ELayerMode::Normal:
            if (!alphaSource && !faded && !alphaTarget) {
                return CopyRow;
            }
#if defined(__SSE2__)
            if (!alphaTarget) {
#if defined(__x86_64__)
                if (__builtin_cpu_supports("avx2")) {
                    if (alphaSource) {
                        return faded ? NormalOpaqueTargetRowAvx2<true, true> : NormalOpaqueTargetRowAvx2<true, false>;
                    }
                    return NormalOpaqueTargetRowAvx2<false, true>;
                }
#endif
                if (alphaSource) {
                    return faded ? NormalOpaqueTargetRow<true, true> : NormalOpaqueTargetRow<true, false>;
                }
                return NormalOpaqueTargetRow<false, true>;
            }
#endif
            return SelectForMode<ELayerMode::Normal>(alphaSource, faded, alphaTarget);
        case ELayerMode::Add:
            return SelectForMode<ELayerMode::Add>(alphaSource, faded, alphaTarget);
        case ELayerMode::Multiply:
            return SelectForMode<ELayerMode::Multiply>(alphaSource, faded, alphaTarget);
        case ELayerMode::ColourKey:
            // Colour key ignores the source alpha on every target.
            return SelectForMode<ELayerMode::ColourKey>(false, faded, alphaTarget);
        case ELayerMode::Screen:
            return SelectForMode<ELayerMode::Screen>(alphaSource, faded, alphaTarget);
    }
    return nullptr;
}

}  // namespace korvane

// Per-row blend routines: 8-bit integer arithmetic with shifts by 8; the
// division by 255 appears only when compositing over a target's own alpha.
// The channel formulas are written once for a plain int and for GCC/Clang
// vectors (several channels or pixels per operation); the vector routines
// must give the scalar ones' results bit for bit, down to the float
// division of the alpha-target compositing (IEEE single precision in both).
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

#define KORVANE_INLINE [[gnu::always_inline]] inline

// The vector helpers take and return 32- and 64-byte vectors; they are
// always inlined into routines built for the matching instruction set, so
// the calling convention GCC warns about never applies.
#pragma GCC diagnostic ignored "-Wpsabi"

#include "gfx/blend_rows_channels.h"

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
        if (kMode == ELayerMode::ColourKey && IsKeyed(s, key)) {
            continue;
        }
        for (int c = 0; c < 3; ++c) {
            d[c] = uint8_t(OpaqueChannel<kMode, kAlphaSource, kFaded, int>(s[c], d[c], s[3], a));
        }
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
                d[c] = uint8_t(WeightedSource<kMode, int>(s[c], d[c], T));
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
            const int sc = WeightedSource<kMode, int>(s[c], dc, T);
            const int num = ((((dc * T) >> 8) * (255 - f)) >> 8) + ((f * sc) >> 8);
            const int v = int(float(num) / scale);
            d[c] = uint8_t(v > 255 ? 255 : v);
        }
        d[3] = uint8_t(newT);
    }
}

// Four pixels per step: SSE2 on x86-64, whatever the compiler makes of the
// vector types elsewhere.
namespace baseline {

constexpr int kPixels = 4;
typedef uint32_t U32 __attribute__((vector_size(16)));
typedef uint16_t U16 __attribute__((vector_size(16)));
typedef float F32 __attribute__((vector_size(16)));
typedef int32_t I32 __attribute__((vector_size(16)));

KORVANE_INLINE U32 Merge(U32 b, U32 g, U32 r, U32 a) { return b | g << 8 | r << 16 | a << 24; }
KORVANE_INLINE bool AnyLane(U32 mask) {
#if defined(__SSE2__)
    return _mm_movemask_epi8(__m128i(mask)) != 0;
#else
    return (mask[0] | mask[1] | mask[2] | mask[3]) != 0;
#endif
}

#if defined(__SSE2__)
KORVANE_INLINE void Widen(U32 v, U16* low, U16* high) {
    *low = U16(_mm_unpacklo_epi8(__m128i(v), _mm_setzero_si128()));
    *high = U16(_mm_unpackhi_epi8(__m128i(v), _mm_setzero_si128()));
}
KORVANE_INLINE U32 Narrow(U16 low, U16 high) { return U32(_mm_packus_epi16(__m128i(low), __m128i(high))); }
KORVANE_INLINE U16 BroadcastAlpha(U16 v) {
    return U16(_mm_shufflehi_epi16(_mm_shufflelo_epi16(__m128i(v), 0xFF), 0xFF));
}
#else
typedef uint8_t U8Half __attribute__((vector_size(8)));
KORVANE_INLINE void Widen(U32 v, U16* low, U16* high) {
    U8Half half[2];
    std::memcpy(half, &v, sizeof half);
    *low = __builtin_convertvector(half[0], U16);
    *high = __builtin_convertvector(half[1], U16);
}
KORVANE_INLINE U32 Narrow(U16 low, U16 high) {
    const U8Half half[2] = {__builtin_convertvector(low, U8Half), __builtin_convertvector(high, U8Half)};
    U32 v;
    std::memcpy(&v, half, sizeof v);
    return v;
}
KORVANE_INLINE U16 BroadcastAlpha(U16 v) { return U16{v[3], v[3], v[3], v[3], v[7], v[7], v[7], v[7]}; }
#endif

// num / (newT / 255), as the scalar routine divides.
struct SQuotient {
    explicit SQuotient(I32 newT) : m_scale(__builtin_convertvector(newT, F32) / 255.0f) {}
    F32 Of(F32 num) const { return num / m_scale; }
    F32 m_scale;
};

#include "gfx/blend_rows_lanes.h"

}  // namespace baseline

#if defined(__SSE2__) && defined(__x86_64__)
#define KORVANE_HAS_AVX2_ROWS 1
// Eight pixels per step with AVX2 and FMA, chosen at run time.
#if defined(__clang__)
#pragma clang attribute push(__attribute__((target("avx2,fma"))), apply_to = function)
#else
#pragma GCC push_options
#pragma GCC target("avx2,fma")
#endif
namespace avx2 {

// The channel formulas again, built for this instruction set (some
// compilers refuse to call the plain ones with 256-bit vectors).
#include "gfx/blend_rows_channels.h"

constexpr int kPixels = 8;
typedef uint32_t U32 __attribute__((vector_size(32)));
typedef uint16_t U16 __attribute__((vector_size(32)));
typedef float F32 __attribute__((vector_size(32)));
typedef int32_t I32 __attribute__((vector_size(32)));

// Unpack and pack work within each 128-bit half, so Narrow undoes Widen.
KORVANE_INLINE void Widen(U32 v, U16* low, U16* high) {
    *low = U16(_mm256_unpacklo_epi8(__m256i(v), _mm256_setzero_si256()));
    *high = U16(_mm256_unpackhi_epi8(__m256i(v), _mm256_setzero_si256()));
}
KORVANE_INLINE U32 Narrow(U16 low, U16 high) { return U32(_mm256_packus_epi16(__m256i(low), __m256i(high))); }
KORVANE_INLINE U16 BroadcastAlpha(U16 v) {
    return U16(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(__m256i(v), 0xFF), 0xFF));
}

KORVANE_INLINE bool AnyLane(U32 mask) { return !_mm256_testz_si256(__m256i(mask), __m256i(mask)); }

// Saturating packs to B0..3 G0..3 R0..3 A0..3 per 128-bit half, then one
// shuffle back to pixel order.
KORVANE_INLINE U32 Merge(U32 b, U32 g, U32 r, U32 a) {
    const __m256i bg = _mm256_packus_epi32(__m256i(b), __m256i(g));
    const __m256i ra = _mm256_packus_epi32(__m256i(r), __m256i(a));
    const __m256i planes = _mm256_packus_epi16(bg, ra);
    const __m256i order =
        _mm256_setr_epi8(0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3, 7, 11, 15, 0, 4, 8, 12, 1, 5, 9, 13, 2, 6, 10, 14, 3,
                         7, 11, 15);
    return U32(_mm256_shuffle_epi8(planes, order));
}

// The correctly rounded quotient without dividing per channel: one
// reciprocal per step, then a product corrected by its exact fused residual
// (y = n·r, e = n − y·q, y + e·r), which rounds like a division for every
// numerator and scale the compositing meets (the tests try them all). The
// scale newT / 255 itself is the same correction applied to newT · (1/255).
struct SQuotient {
    explicit SQuotient(I32 newT) {
        const __m256 n = _mm256_cvtepi32_ps(__m256i(newT));
        const __m256 inverse255 = _mm256_set1_ps(1.0f / 255.0f);
        const __m256 y = _mm256_mul_ps(n, inverse255);
        const __m256 e = _mm256_fnmadd_ps(y, _mm256_set1_ps(255.0f), n);
        m_scale = _mm256_fmadd_ps(e, inverse255, y);
    }
    F32 Of(F32 num) const { return F32(_mm256_div_ps(__m256(num), m_scale)); }
    __m256 m_scale;
};

#include "gfx/blend_rows_lanes.h"

}  // namespace avx2
#if defined(__clang__)
#pragma clang attribute pop
#else
#pragma GCC pop_options
#endif
#endif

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

template <ELayerMode kMode, bool kAlphaSource, bool kFaded>
FBlendRow SelectRow(bool alphaTarget, EBlendCpu cpu) {
#if defined(KORVANE_HAS_AVX2_ROWS)
    if (cpu == EBlendCpu::Avx2) {
        return alphaTarget ? avx2::AlphaTargetRowLanes<kMode, kAlphaSource, kFaded>
                           : avx2::OpaqueTargetRowLanes<kMode, kAlphaSource, kFaded>;
    }
#endif
    (void)cpu;
    return alphaTarget ? baseline::AlphaTargetRowLanes<kMode, kAlphaSource, kFaded>
                       : baseline::OpaqueTargetRowLanes<kMode, kAlphaSource, kFaded>;
}

template <ELayerMode kMode>
FBlendRow SelectForMode(bool alphaSource, bool faded, bool alphaTarget, EBlendCpu cpu) {
    if (alphaSource) {
        return faded ? SelectRow<kMode, true, true>(alphaTarget, cpu) : SelectRow<kMode, true, false>(alphaTarget, cpu);
    }
    return faded ? SelectRow<kMode, false, true>(alphaTarget, cpu) : SelectRow<kMode, false, false>(alphaTarget, cpu);
}

}  // namespace

bool HasBlendCpu(EBlendCpu cpu) {
    switch (cpu) {
        case EBlendCpu::Baseline:
            return true;
        case EBlendCpu::Avx2:
#if defined(KORVANE_HAS_AVX2_ROWS)
            return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
#else
            return false;
#endif
    }
    return false;
}

FBlendRow SelectBlendRow(ELayerMode mode, int sourceKind, bool faded, int targetKind) {
    static const EBlendCpu best = HasBlendCpu(EBlendCpu::Avx2) ? EBlendCpu::Avx2 : EBlendCpu::Baseline;
    return SelectBlendRow(mode, sourceKind, faded, targetKind, best);
}

FBlendRow SelectBlendRow(ELayerMode mode, int sourceKind, bool faded, int targetKind, EBlendCpu cpu) {
    const bool sourceOk = sourceKind == ISurface::kPixelBits32Opaque || sourceKind == ISurface::kPixelBits32Alpha;
    const bool targetOk = targetKind == ISurface::kPixelBits32Opaque || targetKind == ISurface::kPixelBits32Alpha;
    if (!sourceOk || !targetOk || !HasBlendCpu(cpu)) {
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
                if (cpu == EBlendCpu::Avx2) {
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
            return SelectForMode<ELayerMode::Normal>(alphaSource, faded, alphaTarget, cpu);
        case ELayerMode::Add:
            return SelectForMode<ELayerMode::Add>(alphaSource, faded, alphaTarget, cpu);
        case ELayerMode::Multiply:
            return SelectForMode<ELayerMode::Multiply>(alphaSource, faded, alphaTarget, cpu);
        case ELayerMode::ColourKey:
            // Colour key ignores the source alpha on every target.
            return SelectForMode<ELayerMode::ColourKey>(false, faded, alphaTarget, cpu);
        case ELayerMode::Screen:
            return SelectForMode<ELayerMode::Screen>(alphaSource, faded, alphaTarget, cpu);
    }
    return nullptr;
}

}  // namespace korvane

// Transformed copies of layer images: 16.16 inverse stepping, nearest or bilinear.
#include "gfx/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace korvane {
namespace {

// Coordinates are clamped to ±2^28 so that rectangles and 16.16 positions
// stay inside int and int64 for any transform: a row start is at most
// 2^44 + 2^14 · 2^44 and a step sum the same, far below 2^63.
constexpr double kMaxCoordinate = double(1 << 28);
constexpr int64_t kOne = 65536;  // 1.0 in 16.16

int FloorClamped(double v) {
    if (!(v > -kMaxCoordinate)) {  // also catches NaN
        return -int(kMaxCoordinate);
    }
    return v > kMaxCoordinate ? int(kMaxCoordinate) : int(std::floor(v));
}

int64_t ToFixed(double v) {
    return int64_t(std::llround(std::clamp(v, -kMaxCoordinate, kMaxCoordinate) * 65536.0));
}

// Read access to the clipped source. Rows are contiguous (no padding), so
// one base pointer and the pitch reach every row without a virtual call.
struct SSource {
    const uint8_t* pixels = nullptr;
    const uint8_t* mask = nullptr;
    size_t pitch = 0;      // bytes per image row
    size_t maskPitch = 0;  // bytes per mask row
    int left = 0, top = 0, right = 0, bottom = 0;  // right, bottom exclusive
    bool opaque = false;

    const uint8_t* Pixel(int x, int y) const { return pixels + size_t(y) * pitch + size_t(x) * 4; }
    int Mask(int x, int y) const { return mask ? mask[size_t(y) * maskPitch + size_t(x)] : 255; }
};

// Final alpha: the mask value m scales it as alpha × (m + 1) >> 8.
inline uint8_t Masked(int alpha, int m) { return uint8_t((alpha * (m + 1)) >> 8); }

// Bilinear weights of the four neighbours (x, y), (x + 1, y), (x, y + 1),
// (x + 1, y + 1) from the 8-bit fractions; they add up to 257..260.
struct SWeights {
    int w[4];
    SWeights(int64_t u, int64_t v) {
        const int fx = int((u >> 8) & 0xFF), fy = int((v >> 8) & 0xFF);
        w[0] = (((256 - fx) * (256 - fy)) >> 8) + 1;
        w[1] = ((fx * (256 - fy)) >> 8) + 1;
        w[2] = (((256 - fx) * fy) >> 8) + 1;
        w[3] = ((fx * fy) >> 8) + 1;
    }
};

// ---- The range of a row where a condition on the stepped position holds ----

struct SSpan {
    int begin = 0, end = 0;  // end exclusive; begin == end when empty
    bool IsEmpty() const { return begin >= end; }
};

int64_t FloorDiv(int64_t a, int64_t b) {
    const int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// The columns i in [0, n) with lo <= start + i·step < hi. The position is
// linear in i, so they form one run; solving it once per row takes every
// bounds check out of the inner loops.
SSpan SolveSpan(int64_t start, int64_t step, int64_t lo, int64_t hi, int n) {
    int64_t begin = 0, end = n;
    if (lo >= hi) {
        return {};
    }
    if (step == 0) {
        if (start < lo || start >= hi) {
            return {};
        }
    } else if (step > 0) {
        begin = -FloorDiv(start - lo, step);  // ceil((lo − start) / step)
        end = -FloorDiv(start - hi, step);
    } else {
        begin = FloorDiv(hi - start, step) + 1;
        end = FloorDiv(lo - start, step) + 1;
    }
    begin = std::max<int64_t>(begin, 0);
    end = std::min<int64_t>(end, n);
    return begin < end ? SSpan{int(begin), int(end)} : SSpan{};
}

SSpan Intersect(SSpan a, SSpan b) {
    const SSpan r{std::max(a.begin, b.begin), std::min(a.end, b.end)};
    return r.IsEmpty() ? SSpan{} : r;
}

// Columns whose 16.16 positions (u, v) select a whole pixel x = u >> 16 with
// xLo <= x < xHi and likewise y (bounds in pixels).
SSpan PixelSpan(int64_t u, int64_t v, int64_t du, int64_t dv, int64_t xLo, int64_t xHi, int64_t yLo, int64_t yHi,
                int n) {
    return Intersect(SolveSpan(u, du, xLo * kOne, xHi * kOne, n), SolveSpan(v, dv, yLo * kOne, yHi * kOne, n));
}

// ---- Nearest pixel (identity linear part) ----

void StoreNearest(uint8_t* d, const SSource& src, int x, int y) {
    const uint8_t* p = src.Pixel(x, y);
    d[0] = p[0];
    d[1] = p[1];
    d[2] = p[2];
    const int alpha = src.opaque ? 255 : p[3];
    d[3] = src.mask ? Masked(alpha, src.Mask(x, y)) : uint8_t(alpha);
}

// Pixels outside the source are transparent (all bytes 0).
void NearestRow(uint8_t* row, int n, const SSource& src, int64_t u, int64_t v, int64_t du, int64_t dv) {
    // (u + 0x8000) >> 16 inside [left, right) and the same for v.
    const SSpan in = PixelSpan(u + 0x8000, v + 0x8000, du, dv, src.left, src.right, src.top, src.bottom, n);
    std::memset(row, 0, size_t(in.begin) * 4);
    std::memset(row + size_t(in.end) * 4, 0, size_t(n - in.end) * 4);
    if (in.IsEmpty()) {
        return;
    }
    u += in.begin * du;
    v += in.begin * dv;
    uint8_t* d = row + size_t(in.begin) * 4;
    const int count = in.end - in.begin;
    if (du == kOne && dv == 0) {  // always so for an identity linear part: one run of one source row
        const int x0 = int((u + 0x8000) >> 16), y = int((v + 0x8000) >> 16);
        if (!src.opaque && !src.mask) {
            std::memcpy(d, src.Pixel(x0, y), size_t(count) * 4);
            return;
        }
        for (int i = 0; i < count; ++i) {
            StoreNearest(d + size_t(i) * 4, src, x0 + i, y);
        }
        return;
    }
    for (int i = 0; i < count; ++i, u += du, v += dv) {
        StoreNearest(d + size_t(i) * 4, src, int((u + 0x8000) >> 16), int((v + 0x8000) >> 16));
    }
}

// ---- Bilinear ----

// A pixel with some neighbours outside the source: those count as all
// bytes 0, including the mask value.
void BilinearEdgePixel(uint8_t* d, const SSource& src, int64_t u, int64_t v) {
    const SWeights k(u, v);
    const int64_t x0 = u >> 16, y0 = v >> 16;
    int sum[5] = {0, 0, 0, 0, 0};
    for (int n = 0; n < 4; ++n) {
        const int64_t x = x0 + (n & 1), y = y0 + (n >> 1);
        if (x < src.left || x >= src.right || y < src.top || y >= src.bottom) {
            continue;
        }
        const uint8_t* p = src.Pixel(int(x), int(y));
        sum[0] += k.w[n] * p[0];
        sum[1] += k.w[n] * p[1];
        sum[2] += k.w[n] * p[2];
        sum[3] += k.w[n] * (src.opaque ? 255 : p[3]);
        sum[4] += k.w[n] * src.Mask(int(x), int(y));
    }
    for (int c = 0; c < 3; ++c) {
        d[c] = uint8_t(std::min(sum[c] >> 8, 255));
    }
    const int alpha = std::min(sum[3] >> 8, 255);
    d[3] = src.mask ? Masked(alpha, std::min(sum[4] >> 8, 255)) : uint8_t(alpha);
}

int BilinearMask(const SSource& src, int x, int y, const SWeights& k) {
    const uint8_t* m0 = src.mask + size_t(y) * src.maskPitch + size_t(x);
    const uint8_t* m1 = m0 + src.maskPitch;
    return std::min((k.w[0] * m0[0] + k.w[1] * m0[1] + k.w[2] * m1[0] + k.w[3] * m1[1]) >> 8, 255);
}

#if defined(__SSE2__)
// One pixel whose four neighbours are all inside, as four 32-bit channel
// sums shifted by 8. The two rows are interleaved byte by byte so that one
// multiply-add per column weighs the upper and lower neighbour together;
// weights (≤ 257) and bytes fit the signed 16-bit inputs and the sums
// (≤ 260 · 255) the 32-bit outputs.
template <bool kOpaque>
inline __m128i BilinearSums(const SSource& src, int64_t u, int64_t v) {
    const SWeights k(u, v);
    const uint8_t* p0 = src.Pixel(int(u >> 16), int(v >> 16));
    __m128i upper = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0));
    __m128i lower = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p0 + src.pitch));
    if constexpr (kOpaque) {  // opaque images read alpha 255
        const __m128i alpha = _mm_set1_epi32(int(0xFF000000u));
        upper = _mm_or_si128(upper, alpha);
        lower = _mm_or_si128(lower, alpha);
    }
    const __m128i zero = _mm_setzero_si128();
    const __m128i both = _mm_unpacklo_epi8(upper, lower);
    const __m128i leftColumn = _mm_unpacklo_epi8(both, zero);
    const __m128i rightColumn = _mm_unpackhi_epi8(both, zero);
    const __m128i leftWeights = _mm_set1_epi32(k.w[0] | (k.w[2] << 16));
    const __m128i rightWeights = _mm_set1_epi32(k.w[1] | (k.w[3] << 16));
    const __m128i sums =
        _mm_add_epi32(_mm_madd_epi16(leftColumn, leftWeights), _mm_madd_epi16(rightColumn, rightWeights));
    return _mm_srli_epi32(sums, 8);
}

// Channel sums to bytes: the signed packs keep values ≤ 260 and the
// unsigned pack caps them at 255, as min(sum >> 8, 255) does.
inline __m128i PackPixels(__m128i a, __m128i b, __m128i c, __m128i d) {
    return _mm_packus_epi16(_mm_packs_epi32(a, b), _mm_packs_epi32(c, d));
}

template <bool kOpaque, bool kMask>
void BilinearInside(uint8_t* d, int n, const SSource& src, int64_t u, int64_t v, int64_t du, int64_t dv) {
    int i = 0;
    for (; i + 4 <= n; i += 4) {
        const __m128i a = BilinearSums<kOpaque>(src, u, v);
        const __m128i b = BilinearSums<kOpaque>(src, u + du, v + dv);
        const __m128i c = BilinearSums<kOpaque>(src, u + 2 * du, v + 2 * dv);
        const __m128i e = BilinearSums<kOpaque>(src, u + 3 * du, v + 3 * dv);
        uint8_t* out = d + size_t(i) * 4;
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), PackPixels(a, b, c, e));
        if constexpr (kMask) {
            for (int p = 0; p < 4; ++p, u += du, v += dv) {
                const int m = BilinearMask(src, int(u >> 16), int(v >> 16), SWeights(u, v));
                out[p * 4 + 3] = Masked(out[p * 4 + 3], m);
            }
        } else {
            u += 4 * du;
            v += 4 * dv;
        }
    }
    for (; i < n; ++i, u += du, v += dv) {
        const __m128i a = BilinearSums<kOpaque>(src, u, v);
        uint8_t* out = d + size_t(i) * 4;
        const int packed = _mm_cvtsi128_si32(PackPixels(a, a, a, a));
        std::memcpy(out, &packed, 4);
        if constexpr (kMask) {
            out[3] = Masked(out[3], BilinearMask(src, int(u >> 16), int(v >> 16), SWeights(u, v)));
        }
    }
}
#else
template <bool kOpaque, bool kMask>
void BilinearInside(uint8_t* d, int n, const SSource& src, int64_t u, int64_t v, int64_t du, int64_t dv) {
    for (int i = 0; i < n; ++i, u += du, v += dv, d += 4) {
        const SWeights k(u, v);
        const int x = int(u >> 16), y = int(v >> 16);
        const uint8_t* p0 = src.Pixel(x, y);
        const uint8_t* p1 = p0 + src.pitch;
        int out[4];
        for (int c = 0; c < 4; ++c) {
            const bool one = kOpaque && c == 3;
            const int sum = one ? (k.w[0] + k.w[1] + k.w[2] + k.w[3]) * 255
                                : k.w[0] * p0[c] + k.w[1] * p0[4 + c] + k.w[2] * p1[c] + k.w[3] * p1[4 + c];
            out[c] = std::min(sum >> 8, 255);
        }
        d[0] = uint8_t(out[0]);
        d[1] = uint8_t(out[1]);
        d[2] = uint8_t(out[2]);
        d[3] = kMask ? Masked(out[3], BilinearMask(src, x, y, k)) : uint8_t(out[3]);
    }
}
#endif

using FBilinearInside = void (*)(uint8_t*, int, const SSource&, int64_t, int64_t, int64_t, int64_t);

FBilinearInside SelectBilinearInside(const SSource& src) {
    if (src.opaque) {
        return src.mask ? BilinearInside<true, true> : BilinearInside<true, false>;
    }
    return src.mask ? BilinearInside<false, true> : BilinearInside<false, false>;
}

// A row splits into: no neighbour inside (transparent), some inside (the
// checked edge path), all four inside (the unchecked loop), and back.
void BilinearRow(uint8_t* row, int n, const SSource& src, FBilinearInside inside, int64_t u, int64_t v, int64_t du,
                 int64_t dv) {
    // x = u >> 16 has a neighbour inside for left − 1 <= x < right, all
    // of them for left <= x < right − 1; the same for y.
    const SSpan any =
        PixelSpan(u, v, du, dv, int64_t(src.left) - 1, src.right, int64_t(src.top) - 1, src.bottom, n);
    std::memset(row, 0, size_t(any.begin) * 4);
    std::memset(row + size_t(any.end) * 4, 0, size_t(n - any.end) * 4);
    if (any.IsEmpty()) {
        return;
    }
    SSpan all = PixelSpan(u, v, du, dv, src.left, int64_t(src.right) - 1, src.top, int64_t(src.bottom) - 1, n);
    if (all.IsEmpty()) {
        all = {any.end, any.end};
    }
    for (int i = any.begin; i < all.begin; ++i) {
        BilinearEdgePixel(row + size_t(i) * 4, src, u + i * du, v + i * dv);
    }
    inside(row + size_t(all.begin) * 4, all.end - all.begin, src, u + all.begin * du, v + all.begin * dv, du, dv);
    for (int i = all.end; i < any.end; ++i) {
        BilinearEdgePixel(row + size_t(i) * 4, src, u + i * du, v + i * dv);
    }
}

// 16.16 source position of the first pixel and its steps per column and row.
struct SStepping {
    int64_t u0, v0, dux, dvx, duy, dvy;
};

void FillRows(ISurface& out, const SSource& src, const SStepping& s, bool nearest) {
    const FBilinearInside inside = SelectBilinearInside(src);
    const int n = out.GetWidth();
    for (int j = 0; j < out.GetHeight(); ++j) {
        const int64_t u = s.u0 + j * s.duy, v = s.v0 + j * s.dvy;
        if (nearest) {
            NearestRow(out.GetRow(j), n, src, u, v, s.dux, s.dvx);
        } else {
            BilinearRow(out.GetRow(j), n, src, inside, u, v, s.dux, s.dvx);
        }
    }
}

TRect<int> MappedBounds(const SAffine2D& m, int w, int h) {
    const TPoint<double> corners[4] = {m.Apply(0.5, 0.5), m.Apply(w - 0.5, 0.5), m.Apply(w - 0.5, h - 0.5),
                                       m.Apply(0.5, h - 0.5)};
    double minX = corners[0].x, maxX = corners[0].x, minY = corners[0].y, maxY = corners[0].y;
    for (const auto& p : corners) {
        minX = std::min(minX, p.x);
        maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y);
        maxY = std::max(maxY, p.y);
    }
    TRect<int> r;
    r.left = FloorClamped(minX);
    r.top = FloorClamped(minY);
    r.SetRight(FloorClamped(maxX));
    r.SetBottom(FloorClamped(maxY));
    return r;
}

// The surface to fill: the caller's earlier one when nothing else holds it
// and it has the right size and kind (every pixel is written, so its old
// contents do not matter), else a new one.
std::shared_ptr<ISurface> OutputSurface(const SResampleRequest& request, int width, int height, int pixelBits) {
    const std::shared_ptr<ISurface>& old = request.reuse;
    if (old && old.use_count() == 1 && old != request.image && dynamic_cast<CSurface*>(old.get()) &&
        old->GetWidth() == width && old->GetHeight() == height && old->GetPixelBits() == pixelBits &&
        old->GetRow(0)) {
        return old;
    }
    auto surface = std::make_shared<CSurface>();
    if (surface->Create(width, height, pixelBits, 0)) {
        return nullptr;
    }
    return surface;
}

}  // namespace

SPreparedImage PrepareImage(const SResampleRequest& request) {
    SPreparedImage result;
    const ISurface* image = request.image.get();
    if (!image || image->GetPixelBits() == ISurface::kPixelBits8 || !image->GetRow(0)) {
        return result;
    }
    const bool clipped = request.clip.width != 0;
    const ISurface* mask = request.mask.get();
    if (mask && (mask->GetPixelBits() != ISurface::kPixelBits8 || !mask->GetRow(0) ||
                 mask->GetWidth() != image->GetWidth() || mask->GetHeight() != image->GetHeight())) {
        mask = nullptr;
    }
    const int w = clipped ? request.clip.width : image->GetWidth();
    const int h = clipped ? request.clip.height : image->GetHeight();
    SAffine2D inverse;
    if (w <= 0 || h <= 0 || request.world.Invert(inverse)) {
        return result;
    }
    TRect<int> dest = MappedBounds(request.world, w, h);
    if (request.world.IsLinearIdentity() && !clipped && !mask) {
        result.surface = request.image;
        result.dest = dest;
        result.empty = false;
        return result;
    }
    const TRect<int> bounds = dest;
    dest = TRect<int>();
    dest.left = std::max(bounds.left, 0);
    dest.top = std::max(bounds.top, 0);
    dest.SetRight(std::min(bounds.right, request.targetWidth - 1));
    dest.SetBottom(std::min(bounds.bottom, request.targetHeight - 1));
    if (dest.IsEmpty()) {
        return result;
    }
    auto surface =
        OutputSurface(request, dest.width, dest.height, mask ? ISurface::kPixelBits32Alpha : image->GetPixelBits());
    if (!surface) {
        return result;
    }
    SSource src;
    src.pixels = image->GetRow(0);
    src.pitch = size_t(image->GetPitch());
    src.mask = mask ? mask->GetRow(0) : nullptr;
    src.maskPitch = mask ? size_t(mask->GetPitch()) : 0;
    src.opaque = image->GetPixelBits() == ISurface::kPixelBits32Opaque;
    const int originX = clipped ? request.clip.left : 0;
    const int originY = clipped ? request.clip.top : 0;
    src.left = std::max(originX, 0);
    src.top = std::max(originY, 0);
    src.right = int(std::min<int64_t>(int64_t(originX) + w, image->GetWidth()));
    src.bottom = int(std::min<int64_t>(int64_t(originY) + h, image->GetHeight()));

    const TPoint<double> start = inverse.Apply(dest.left + 0.5, dest.top + 0.5);
    const int64_t u0 = ToFixed(start.x - 0.5 + originX), v0 = ToFixed(start.y - 0.5 + originY);
    const int64_t dux = ToFixed(inverse.a), dvx = ToFixed(inverse.b);
    const int64_t duy = ToFixed(inverse.c), dvy = ToFixed(inverse.d);
    FillRows(*surface, src, SStepping{u0, v0, dux, dvx, duy, dvy}, request.world.IsLinearIdentity());
    result.surface = std::move(surface);
    result.dest = dest;
    result.empty = false;
    return result;
}

}  // namespace korvane

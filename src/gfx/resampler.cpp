// Transformed copies of layer images: 16.16 inverse stepping, nearest or bilinear.
#include "gfx/resampler.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace korvane {
namespace {

// Coordinates are clamped to ±2^28 so that rectangles and 16.16 positions
// stay inside int and int64 for any transform.
constexpr double kMaxCoordinate = double(1 << 28);

int FloorClamped(double v) {
    if (!(v > -kMaxCoordinate)) {  // also catches NaN
        return -int(kMaxCoordinate);
    }
    return v > kMaxCoordinate ? int(kMaxCoordinate) : int(std::floor(v));
}

int64_t ToFixed(double v) {
    return int64_t(std::llround(std::clamp(v, -kMaxCoordinate, kMaxCoordinate) * 65536.0));
}

// Read access to the clipped source: B, G, R, A and the mask value, all 0
// outside the clip rectangle. Rows are contiguous (no padding), so one base
// pointer and the pitch reach every row without a virtual call per pixel.
struct SSource {
    const uint8_t* pixels = nullptr;
    const uint8_t* mask = nullptr;
    size_t pitch = 0;      // bytes per image row
    size_t maskPitch = 0;  // bytes per mask row
    int left = 0, top = 0, right = 0, bottom = 0;  // right, bottom exclusive
    bool opaque = false;

    bool Inside(int x, int y) const { return x >= left && x < right && y >= top && y < bottom; }

    void Fetch(int x, int y, int out[5]) const {
        if (!Inside(x, y)) {
            out[0] = out[1] = out[2] = out[3] = out[4] = 0;
            return;
        }
        const uint8_t* p = pixels + size_t(y) * pitch + size_t(x) * 4;
        out[0] = p[0];
        out[1] = p[1];
        out[2] = p[2];
        out[3] = opaque ? 255 : p[3];
        out[4] = mask ? mask[size_t(y) * maskPitch + size_t(x)] : 255;
    }
};

void Store(uint8_t* d, const int v[5], bool masked) {
    d[0] = uint8_t(v[0]);
    d[1] = uint8_t(v[1]);
    d[2] = uint8_t(v[2]);
    d[3] = uint8_t(masked ? (v[3] * (v[4] + 1)) >> 8 : v[3]);
}

// Whole-pixel part of a 16.16 position, limited to a range where x + 1
// cannot overflow (positions that far out are outside every image anyway).
int PixelOf(int64_t fixed) { return int(std::clamp<int64_t>(fixed >> 16, -2, int64_t(1) << 30)); }

void SampleNearest(const SSource& src, int64_t u, int64_t v, uint8_t* d) {
    int p[5];
    src.Fetch(PixelOf(u + 0x8000), PixelOf(v + 0x8000), p);
    Store(d, p, src.mask != nullptr);
}

void SampleBilinear(const SSource& src, int64_t u, int64_t v, uint8_t* d) {
    const int x = PixelOf(u), y = PixelOf(v);
    const int fx = int((u >> 8) & 0xFF), fy = int((v >> 8) & 0xFF);
    const int w[4] = {(((256 - fx) * (256 - fy)) >> 8) + 1, ((fx * (256 - fy)) >> 8) + 1,
                      (((256 - fx) * fy) >> 8) + 1, ((fx * fy) >> 8) + 1};
    if (src.Inside(x, y) && src.Inside(x + 1, y + 1)) {  // all four neighbours: no per-pixel checks
        const uint8_t* p0 = src.pixels + size_t(y) * src.pitch + size_t(x) * 4;
        const uint8_t* p1 = p0 + src.pitch;
        int out[5];
        for (int c = 0; c < 4; ++c) {
            out[c] = std::min((w[0] * p0[c] + w[1] * p0[4 + c] + w[2] * p1[c] + w[3] * p1[4 + c]) >> 8, 255);
        }
        if (src.opaque) {
            out[3] = std::min(((w[0] + w[1] + w[2] + w[3]) * 255) >> 8, 255);
        }
        out[4] = 255;
        if (src.mask) {
            const uint8_t* m0 = src.mask + size_t(y) * src.maskPitch + size_t(x);
            const uint8_t* m1 = m0 + src.maskPitch;
            out[4] = std::min((w[0] * m0[0] + w[1] * m0[1] + w[2] * m1[0] + w[3] * m1[1]) >> 8, 255);
        }
        Store(d, out, src.mask != nullptr);
        return;
    }
    int n[4][5];
    src.Fetch(x, y, n[0]);
    src.Fetch(x + 1, y, n[1]);
    src.Fetch(x, y + 1, n[2]);
    src.Fetch(x + 1, y + 1, n[3]);
    int out[5];
    for (int c = 0; c < 5; ++c) {
        const int sum = w[0] * n[0][c] + w[1] * n[1][c] + w[2] * n[2][c] + w[3] * n[3][c];
        out[c] = std::min(sum >> 8, 255);
    }
    Store(d, out, src.mask != nullptr);
}

// 16.16 source position of the first pixel and its steps per column and row.
struct SStepping {
    int64_t u0, v0, dux, dvx, duy, dvy;
};

template <void (*kSample)(const SSource&, int64_t, int64_t, uint8_t*)>
void FillRows(ISurface& out, const SSource& src, const SStepping& s) {
    for (int j = 0; j < out.GetHeight(); ++j) {
        int64_t u = s.u0 + j * s.duy, v = s.v0 + j * s.dvy;
        uint8_t* row = out.GetRow(j);
        for (int i = 0; i < out.GetWidth(); ++i, u += s.dux, v += s.dvx) {
            kSample(src, u, v, row + size_t(i) * 4);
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
    auto surface = std::make_shared<CSurface>();
    if (surface->Create(dest.width, dest.height, mask ? ISurface::kPixelBits32Alpha : image->GetPixelBits(), 0)) {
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
    src.right = std::min<int64_t>(int64_t(originX) + w, image->GetWidth());
    src.bottom = std::min<int64_t>(int64_t(originY) + h, image->GetHeight());

    const TPoint<double> start = inverse.Apply(dest.left + 0.5, dest.top + 0.5);
    const int64_t u0 = ToFixed(start.x - 0.5 + originX), v0 = ToFixed(start.y - 0.5 + originY);
    const int64_t dux = ToFixed(inverse.a), dvx = ToFixed(inverse.b);
    const int64_t duy = ToFixed(inverse.c), dvy = ToFixed(inverse.d);
    const SStepping step{u0, v0, dux, dvx, duy, dvy};
    if (request.world.IsLinearIdentity()) {
        FillRows<SampleNearest>(*surface, src, step);
    } else {
        FillRows<SampleBilinear>(*surface, src, step);
    }
    result.surface = std::move(surface);
    result.dest = dest;
    result.empty = false;
    return result;
}

}  // namespace korvane

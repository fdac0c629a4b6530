// The per-channel blend formulas, for a plain int or lane by lane for a
// GCC/Clang vector; included by blend_rows.cpp at namespace scope and again
// inside each namespace built for another instruction set.
// No include guard: the file is meant to be read more than once.

// min(x, 255) for an int or, lane by lane, for a vector.
template <class V>
KORVANE_INLINE V Sat(const V& x) {
    return x > 255 ? V{} + 255 : x;
}

template <class V>
KORVANE_INLINE V Mix(const V& s, const V& d, const V& k) {
    return ((256 - k) * d + k * s) >> 8;
}

// Channel result on an opaque target. s, d: source and target channel;
// A: source alpha; a: constant alpha. Right shifts of negative differences
// round towards minus infinity, which the results depend on. Every
// intermediate is non-negative and below 2^16, so 16-bit lanes hold it.
template <ELayerMode kMode, bool kAlphaSource, bool kFaded, class V>
KORVANE_INLINE V OpaqueChannel(const V& s, const V& d, const V& A, const V& a) {
    if constexpr (kMode == ELayerMode::Normal || kMode == ELayerMode::ColourKey) {
        // d + (k(s − d) >> 8) with the floor of the shift equals
        // ((256 − k)d + ks) >> 8. The faded alpha source applies this twice
        // (first α, then A), as d + (A·(α(s − d) >> 8) >> 8) does.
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
            return Sat(d + ((s * A) >> 8));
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
        V sp = s;
        if constexpr (!kAlphaSource && kFaded) {
            sp = (a * s) >> 8;
        } else if constexpr (kAlphaSource && !kFaded) {
            sp = (s * A) >> 8;
        } else if constexpr (kAlphaSource && kFaded) {
            sp = (A * ((a * s) >> 8)) >> 8;
        }
        // d·sp >> 8 is below d, so the difference never goes negative.
        return Sat(d + sp - ((d * sp) >> 8));
    }
}

// The mode's full-strength result, used in place of s over a target alpha.
template <ELayerMode kMode, class V>
KORVANE_INLINE V ModeResult(const V& s, const V& d) {
    if constexpr (kMode == ELayerMode::Add) {
        return Sat(s + d);
    } else if constexpr (kMode == ELayerMode::Multiply) {
        return (s * d) >> 8;
    } else if constexpr (kMode == ELayerMode::Screen) {
        return Sat(s + d - ((s * d) >> 8));
    } else {
        return s;
    }
}

// The source colour weighted by the target alpha T: the mode where the
// target is opaque, the plain source where it is transparent.
template <ELayerMode kMode, class V>
KORVANE_INLINE V WeightedSource(const V& s, const V& d, const V& T) {
    if constexpr (kMode == ELayerMode::Normal || kMode == ELayerMode::ColourKey) {
        return s;
    } else {
        return ((T * ModeResult<kMode>(s, d)) >> 8) + ((s * (255 - T)) >> 8);
    }
}

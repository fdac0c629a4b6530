// Rectangle and point values with inclusive right and bottom edges.
#pragma once

namespace korvane {

template <typename T>
struct TPoint {
    T x = 0;
    T y = 0;
};

// right = left + width - 1 and bottom = top + height - 1: both edges are
// inside the rectangle, so an empty rectangle has right < left.
template <typename T>
struct TRect {
    T left = 0;
    T top = 0;
    T width = 0;
    T height = 0;
    T right = -1;
    T bottom = -1;

    static TRect FromSize(T l, T t, T w, T h) {
        TRect r;
        r.left = l;
        r.top = t;
        r.SetWidth(w);
        r.SetHeight(h);
        return r;
    }
    void SetWidth(T w) {
        width = w;
        right = left + w - 1;
    }
    void SetHeight(T h) {
        height = h;
        bottom = top + h - 1;
    }
    // Moves the left edge and keeps the width (the right edge moves along).
    void MoveLeft(T l) {
        left = l;
        right = l + width - 1;
    }
    void MoveTop(T t) {
        top = t;
        bottom = t + height - 1;
    }
    // Sets the right edge and recomputes the width (the left edge stays).
    void SetRight(T r) {
        right = r;
        width = r - left + 1;
    }
    void SetBottom(T b) {
        bottom = b;
        height = b - top + 1;
    }
    bool IsEmpty() const { return width <= 0 || height <= 0; }
};

}  // namespace korvane

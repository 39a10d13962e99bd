#pragma once
// The pixels a render drew, to compare two renders a pixel apart.

#include "Recorder.h"

#include <algorithm>
#include <cmath>
#include <vector>

// The bitmap pixels a render drew: every pixel a segment passes through
// (sampled every tenth of a pixel, ends included), every dot's pixel, every
// polygon's outline.
using drawing::PixelPoint;
using drawing::PixelSegment;

class Pixels {
public:
    Pixels(const Recorder& r, int w, int h) : w_(w), h_(h), set_(std::size_t(w) * std::size_t(h), false)
    {
        for (const PixelSegment& s : r.allSegments())
            segment(s);
        for (const PixelPoint& p : r.allDots())
            mark(p.x, p.y);
        for (const auto& poly : r.polygons)
            for (const auto& loop : poly.second)
                for (std::size_t i = 0; i < loop.size(); ++i) {
                    const PixelPoint& a = loop[i];
                    const PixelPoint& b = loop[(i + 1) % loop.size()];
                    segment({a.x, a.y, b.x, b.y});
                }
    }

    std::size_t count() const { return std::size_t(std::count(set_.begin(), set_.end(), true)); }

    // The largest distance (in whole pixels, diagonals counting one) from a
    // pixel of this render to the nearest pixel of the other; 3 stands for
    // three or more.
    int farthestFrom(const Pixels& other) const
    {
        int worst = 0;
        for (int y = 0; y < h_; ++y)
            for (int x = 0; x < w_; ++x) {
                if (!at(x, y))
                    continue;
                int d = 0;
                while (d < 3 && !other.within(x, y, d))
                    ++d;
                worst = std::max(worst, d);
            }
        return worst;
    }

private:
    int w_, h_;
    std::vector<bool> set_;

    bool at(int x, int y) const { return set_[std::size_t(y) * w_ + std::size_t(x)]; }
    bool within(int x, int y, int d) const
    {
        for (int j = std::max(0, y - d); j <= std::min(h_ - 1, y + d); ++j)
            for (int i = std::max(0, x - d); i <= std::min(w_ - 1, x + d); ++i)
                if (at(i, j))
                    return true;
        return false;
    }
    void mark(double x, double y)
    {
        if (x >= 0 && y >= 0 && x < w_ && y < h_)
            set_[std::size_t(y) * w_ + std::size_t(x)] = true;
    }
    void segment(const PixelSegment& s)
    {
        const double len = std::hypot(s.x2 - s.x1, s.y2 - s.y1);
        const int n = int(std::ceil(len * 10));
        for (int i = 0; i <= n; ++i) {
            const double t = n ? double(i) / n : 0;
            mark(s.x1 + (s.x2 - s.x1) * t, s.y1 + (s.y2 - s.y1) * t);
        }
    }
};


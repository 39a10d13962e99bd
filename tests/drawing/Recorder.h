#pragma once
// An Output that keeps everything the drawing pass hands out.

#include "Render.h"

#include <map>
#include <vector>

struct Recorder : dwg::Output {
    std::map<std::uint32_t, std::vector<dwg::PixelSegment>> segments;
    std::map<std::uint32_t, std::vector<dwg::PixelPoint>> dots;
    std::vector<std::pair<std::uint32_t, std::vector<std::vector<dwg::PixelPoint>>>> polygons;
    std::vector<dwg::TextRun> texts;

    void lines(std::uint32_t argb, const dwg::PixelSegment* s, std::size_t n) override
    {
        segments[argb].insert(segments[argb].end(), s, s + n);
    }
    void points(std::uint32_t argb, const dwg::PixelPoint* p, std::size_t n) override
    {
        dots[argb].insert(dots[argb].end(), p, p + n);
    }
    void polygon(std::uint32_t argb, const std::vector<std::vector<dwg::PixelPoint>>& loops) override
    {
        polygons.emplace_back(argb, loops);
    }
    void text(const dwg::TextRun& t) override { texts.push_back(t); }

    std::vector<dwg::PixelSegment> allSegments() const
    {
        std::vector<dwg::PixelSegment> all;
        for (const auto& [c, v] : segments)
            all.insert(all.end(), v.begin(), v.end());
        return all;
    }
    std::vector<dwg::PixelPoint> allDots() const
    {
        std::vector<dwg::PixelPoint> all;
        for (const auto& [c, v] : dots)
            all.insert(all.end(), v.begin(), v.end());
        return all;
    }
};

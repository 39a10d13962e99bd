#pragma once
// An Output that keeps everything the drawing pass hands out.

#include "DrawingPass.h"

#include <cmath>
#include <map>
#include <string>
#include <vector>

struct Recorder : drawing::Output {
    std::map<std::uint32_t, std::vector<drawing::PixelSegment>> segments;
    std::map<std::uint32_t, std::vector<drawing::PixelPoint>> dots;
    std::vector<std::pair<std::uint32_t, std::vector<std::vector<drawing::PixelPoint>>>> polygons;
    std::vector<drawing::TextRun> texts;
    std::vector<drawing::ImageDraw> images;   // `file` points into imageFiles
    std::vector<std::string> imageFiles;
    // Each call in the order made: 'l' lines, 'p' points, 'f' a fill, 't' a
    // text, 'i' an image, with the colour.
    std::vector<std::pair<char, std::uint32_t>> calls;

    void lines(std::uint32_t argb, const drawing::PixelSegment* s, std::size_t n) override
    {
        segments[argb].insert(segments[argb].end(), s, s + n);
        calls.emplace_back('l', argb);
    }
    void points(std::uint32_t argb, const drawing::PixelPoint* p, std::size_t n) override
    {
        dots[argb].insert(dots[argb].end(), p, p + n);
        calls.emplace_back('p', argb);
    }
    void polygon(std::uint32_t argb, const std::vector<std::vector<drawing::PixelPoint>>& loops) override
    {
        polygons.emplace_back(argb, loops);
        calls.emplace_back('f', argb);
    }
    void text(const drawing::TextRun& t) override
    {
        texts.push_back(t);
        calls.emplace_back('t', t.argb);
    }
    void image(const drawing::ImageDraw& im) override
    {
        images.push_back(im);
        imageFiles.push_back(im.file ? *im.file : std::string("(none)"));
        images.back().file = nullptr;
        calls.emplace_back('i', im.argb);
    }

    std::vector<drawing::PixelSegment> allSegments() const
    {
        std::vector<drawing::PixelSegment> all;
        for (const auto& [c, v] : segments)
            all.insert(all.end(), v.begin(), v.end());
        return all;
    }
    std::vector<drawing::PixelPoint> allDots() const
    {
        std::vector<drawing::PixelPoint> all;
        for (const auto& [c, v] : dots)
            all.insert(all.end(), v.begin(), v.end());
        return all;
    }
};

// The area a recorded fill loop encloses, in square pixels (the shoelace
// sum, either winding).
inline double loopArea(const std::vector<drawing::PixelPoint>& loop)
{
    double a = 0;
    for (std::size_t i = 0; i < loop.size(); ++i) {
        const drawing::PixelPoint& p = loop[i];
        const drawing::PixelPoint& q = loop[(i + 1) % loop.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return std::fabs(a) / 2;
}

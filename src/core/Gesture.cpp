/*
 * Does the arithmetic of mouse gestures: it copies shift-state elements into gesture bits,
 * classifies a right-button box by its drag direction, names each class for the status bar and
 * rounds the pointer readout. The pixel and world classifiers mirror each other's y tests, because
 * pixel y grows down and world y grows up, so the same drag gets the same action.
 */
#include "Gesture.h"

#include "Texts.h"

#include <cmath>

namespace gesture {

std::int32_t takeOverShift(std::int32_t state, TShiftState shift)
{
    struct Row { TShiftStateElement element; std::int32_t bit; };
    static constexpr Row kRows[] = {
        {ssLeft, mbsLeft},   {ssRight, mbsRight}, {ssMiddle, mbsMiddle}, {ssDouble, mbsDouble},
        {ssShift, mbsShift}, {ssAlt, mbsAlt},     {ssCtrl, mbsCtrl},     {ssCommand, mbsCommand},
    };
    for (const Row& r : kRows)
        if (shift.contains(r.element))
            state |= r.bit;
    return state;
}

BoxAction classifyPixelBox(double x1, double y1, double x2, double y2)
{
    // Pixel y grows downwards, so "down" is y1 < y2 here.
    if (std::fabs(x2 - x1) <= kClickPixels || std::fabs(y2 - y1) <= kClickPixels)
        return BoxAction::Move;
    // Example: a drag from (10, 10) to (100, 80) goes right and down, which is ZoomIn; a drag from
    // (100, 10) to (10, 80) falls through to Paper.
    if (x1 < x2 && y1 < y2)
        return BoxAction::ZoomIn;
    if (x1 > x2 && y1 > y2)
        return BoxAction::ZoomOut;
    if (x1 < x2 && y1 > y2)
        return BoxAction::Fit;
    return BoxAction::Paper;
}

bool isClick(double x0, double y0, double x1, double y1)
{
    return std::fabs(x1 - x0) <= kClickPixels || std::fabs(y1 - y0) <= kClickPixels;
}

BoxAction classifyWorldBox(double x0, double y0, double x1, double y1, double t)
{
    // World y grows upwards, so "down" on screen is y0 > y1 here.
    if (std::fabs(x1 - x0) <= t || std::fabs(y1 - y0) <= t)
        return BoxAction::Move;
    if (x0 < x1 && y0 > y1)
        return BoxAction::ZoomIn;
    if (x0 > x1 && y0 < y1)
        return BoxAction::ZoomOut;
    if (x0 < x1 && y0 < y1)
        return BoxAction::Fit;
    return BoxAction::Paper;
}

const char* modeText(BoxAction a)
{
    switch (a) {
    case BoxAction::Move: return texts::kModeMove;
    case BoxAction::ZoomIn: return texts::kModeZoomIn;
    case BoxAction::ZoomOut: return texts::kModeZoomOut;
    case BoxAction::Fit: return texts::kModeFit;
    case BoxAction::Paper: return texts::kModePaper;
    }
    return texts::kModeMove;
}

double readoutRound(double w)
{
    double r = std::trunc(std::fabs(w) * 10000 + 0.5) / 10000;
    // Example: 1.23456 becomes 1.2346, while -0.00004 rounds to zero and is then negated, so it
    // stays -0 and shows its minus sign.
    if (!(w >= 0))
        r = -r;
    return r;
}

}  // namespace gesture

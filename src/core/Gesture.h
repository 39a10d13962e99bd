#pragma once
// Mouse gesture arithmetic: the shift-state set delivered with pointer and key
// events, the gesture's own button bits, and the classification of a
// right-button box, both while it is dragged (panel pixels) and at release
// (world units).

#include <cstdint>
#include <initializer_list>

// Elements of the shift state, in their fixed order.
enum TShiftStateElement : std::uint8_t {
    ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble, ssTouch, ssPen, ssCommand
};

// A small set over TShiftStateElement, stored in 16 bits.
class TShiftState {
public:
    constexpr TShiftState() = default;
    constexpr TShiftState(std::initializer_list<TShiftStateElement> elements)
    {
        for (auto e : elements)
            bits_ = static_cast<std::uint16_t>(bits_ | bit(e));
    }
    constexpr bool contains(TShiftStateElement e) const { return (bits_ & bit(e)) != 0; }
    constexpr TShiftState& operator+=(TShiftStateElement e)
    {
        bits_ = static_cast<std::uint16_t>(bits_ | bit(e));
        return *this;
    }
    constexpr TShiftState& operator-=(TShiftStateElement e)
    {
        bits_ = static_cast<std::uint16_t>(bits_ & ~bit(e));
        return *this;
    }
    constexpr bool operator==(TShiftState o) const { return bits_ == o.bits_; }
    constexpr bool operator!=(TShiftState o) const { return bits_ != o.bits_; }
    constexpr std::uint16_t raw() const { return bits_; }

private:
    static constexpr std::uint16_t bit(TShiftStateElement e) { return static_cast<std::uint16_t>(1u << e); }
    std::uint16_t bits_ = 0;
};

// The gesture's button and modifier bits, one per carried-over shift element.
enum : std::int32_t {
    mbsLeft = 0x01,
    mbsRight = 0x02,
    mbsMiddle = 0x04,
    mbsDouble = 0x08,
    mbsShift = 0x10,
    mbsAlt = 0x20,
    mbsCtrl = 0x40,
    mbsCommand = 0x80,
};

namespace gesture {

// ORs the bits of the elements in `shift` into `state`; nothing is cleared.
// Touch and pen are not carried over.
std::int32_t takeOverShift(std::int32_t state, TShiftState shift);

// What a right-button box selects, by its direction.
enum class BoxAction { Move, ZoomIn, ZoomOut, Fit, Paper };

// While dragging: the box in panel pixels (y down), corner 1 the start point.
// A box of at most 5 pixels in either direction is a click.
inline constexpr double kClickPixels = 5.0;
BoxAction classifyPixelBox(double x1, double y1, double x2, double y2);

// At release, first: press and release points in panel pixels at most 5
// pixels apart in x or in y are a click. Decided in pixels, like the mode text
// during the drag, so the user gets what the status bar named; mapped corners
// carry rounding that would tip exact 5-pixel drags either way.
bool isClick(double x0, double y0, double x1, double y1);

// At release, for a box that is not a click: start (x0, y0) and release
// (x1, y1) in world units (y up); a box thinner than t in either direction
// still counts as a move.
BoxAction classifyWorldBox(double x0, double y0, double x1, double y1, double t);

// The mode text of Label1 for an action.
const char* modeText(BoxAction a);

// A coordinate of the pointer readout: four decimals, halves away from zero;
// a value that is not >= 0 keeps its minus sign (formatting drops it from zero).
double readoutRound(double w);

}  // namespace gesture

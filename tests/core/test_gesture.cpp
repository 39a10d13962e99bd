/*
 * Checks the gesture helpers with fixed inputs and no window or events. It covers how shift-state
 * elements are merged into mouse-button bits, and how a drag's two corners pick one of five view
 * actions, in pixels and in world units. It also covers how a click is told from a drag, the label
 * for each action, and how the coordinate readout is rounded.
 */
#include "Gesture.h"
#include "Texts.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

using gesture::BoxAction;

// takeOverShift ORs the bits of the named elements into the given mask and keeps the bits already
// set. Touch and pen add nothing, so all ten elements together give exactly the low eight bits.
TEST(GestureShift, TakesOverBitsWithoutClearing)
{
    EXPECT_EQ(gesture::takeOverShift(0, {ssLeft}), mbsLeft);
    EXPECT_EQ(gesture::takeOverShift(mbsShift, {ssRight, ssCtrl}), mbsShift | mbsRight | mbsCtrl);
    EXPECT_EQ(gesture::takeOverShift(0, {ssTouch, ssPen}), 0);
    EXPECT_EQ(gesture::takeOverShift(0, {ssShift, ssAlt, ssCtrl, ssLeft, ssRight, ssMiddle, ssDouble,
                                         ssTouch, ssPen, ssCommand}),
              0xFF);
    // The set keeps the elements' fixed order in its bits.
    EXPECT_EQ(TShiftState({ssShift}).raw(), 1u);
    // The raw value places each element at its position in the enum: ssShift at bit 0, ssCommand
    // at bit 9.
    EXPECT_EQ(TShiftState({ssCommand}).raw(), 1u << 9);
}

TEST(GestureBox, PixelAndWorldClassificationAgree)
{
    // Pixel boxes (y down) from the start point (100, 100); the world box is
    // the same drag at scale 1 with y turned up.
    struct Row { const char* name; double x2, y2; BoxAction action; };
    // A drag stays a Move while either side is at most five pixels. Past that, the direction picks
    // the action: down-right zooms in, up-left zooms out, up-right fits and down-left shows the
    // paper.
    const Row rows[] = {
        {"click", 100, 100, BoxAction::Move},
        {"five pixels across", 105, 140, BoxAction::Move},
        {"five pixels down", 140, 105, BoxAction::Move},
        {"six by six", 106, 106, BoxAction::ZoomIn},
        {"right and down", 180, 160, BoxAction::ZoomIn},
        {"left and up", 20, 40, BoxAction::ZoomOut},
        {"right and up", 180, 40, BoxAction::Fit},
        {"left and down", 20, 160, BoxAction::Paper},
    };
    for (const Row& r : rows) {
        SCOPED_TRACE(r.name);
        EXPECT_EQ(gesture::classifyPixelBox(100, 100, r.x2, r.y2), r.action);
        // Negating both y values turns the pixel drag into the same drag with y pointing up, so
        // the two classifiers must agree row by row.
        EXPECT_EQ(gesture::classifyWorldBox(100, -100, r.x2, -r.y2, 5), r.action);
    }
}

TEST(GestureBox, ClickIsDecidedInPixels)
{
    struct Row { const char* name; double x1, y1; bool click; };
    // Exactly five on one axis is still a click however far the other axis goes, so the rule is
    // "either side at most five", not a distance. 105.001 on both axes is already a drag.
    const Row rows[] = {
        {"same point", 100, 100, true},
        {"exactly five across, far down", 105, 200, true},
        {"exactly five up, far left", 0, 95, true},
        {"five and a bit both ways", 105.001, 105.001, false},
        {"six by six", 106, 94, false},
    };
    for (const Row& r : rows)
        EXPECT_EQ(gesture::isClick(100, 100, r.x1, r.y1), r.click) << r.name;
}

TEST(GestureBox, ModeTexts)
{
    // The labels are compared byte for byte, so any change to their text must be repeated here.
    EXPECT_STREQ(gesture::modeText(BoxAction::Move), "[画面移動]");
    EXPECT_STREQ(gesture::modeText(BoxAction::ZoomIn), "[画面拡大]");
    EXPECT_STREQ(gesture::modeText(BoxAction::ZoomOut), "[画面縮小]");
    EXPECT_STREQ(gesture::modeText(BoxAction::Fit), "[全体表示]");
    EXPECT_STREQ(gesture::modeText(BoxAction::Paper), "[用紙範囲表示]");
}

TEST(GestureReadout, FourDecimalsHalvesAwayFromZero)
{
    struct Row { double w, shown; };
    // Rounding is to four decimals with halves going away from zero: 0.00005 gives 0.0001 and
    // -0.00005 gives -0.0001, while -0.00004 rounds to zero. 1e20 passes through unchanged.
    const Row rows[] = {{12.34567, 12.3457}, {-2.5, -2.5}, {0.00005, 0.0001}, {-0.00005, -0.0001},
                        {-0.00004, 0}, {1e20, 1e20}, {0, 0}};
    for (const Row& r : rows)
        EXPECT_DOUBLE_EQ(gesture::readoutRound(r.w), r.shown) << r.w;
    // -0.00004 rounds to a negative zero, which EXPECT_DOUBLE_EQ cannot tell from 0, so the sign
    // is checked on its own.
    EXPECT_TRUE(std::signbit(gesture::readoutRound(-0.00004)));
}

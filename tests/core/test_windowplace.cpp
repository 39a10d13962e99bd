/*
 * Checks restoring a saved window. restoredFrame moves a stored frame until enough of its title
 * bar lies on a known screen, and restoredSize clamps a stored side between a minimum and the
 * desktop.
 */
#include "WindowPlace.h"

#include <gtest/gtest.h>

#include <climits>

using place::Rect;

namespace {

// Rect is compared field by field here; no operator== is used.
bool same(const Rect& a, const Rect& b) { return a.x == b.x && a.y == b.y && a.w == b.w && a.h == b.h; }

}  // namespace

TEST(WindowPlace, TitleBarComesBackOntoAScreen)
{
    const std::vector<Rect> one{{0, 0, 1920, 1080}};
    // A second monitor to the right, lower and smaller.
    const std::vector<Rect> two{{0, 0, 1920, 1080}, {1920, 200, 1280, 800}};
    struct Row { const char* name; std::vector<Rect> screens; Rect stored; Rect restored; };
    // A frame is kept while 64 pixels of its width remain on a screen: -336 + 400 = 64 stays,
    // while -337 leaves 63 and moves to x 0. Otherwise it is pulled inside a screen: 1920 − 320 =
    // 1600, 1080 − 240 = 840, and 1920 + 1280 − 400 = 2800 on the second monitor. A frame larger
    // than the screen gets its top left at the origin, and with no screens the frame comes back as
    // stored.
    const Row rows[] = {
        {"on screen: kept", one, {100, 50, 400, 300}, {100, 50, 400, 300}},
        {"partly left of the screen, title bar reachable: kept", one, {-20, 15, 330, 250}, {-20, 15, 330, 250}},
        {"64 pixels of title bar left: kept", one, {-336, 0, 400, 300}, {-336, 0, 400, 300}},
        {"63 pixels of title bar left: moved", one, {-337, 0, 400, 300}, {0, 0, 400, 300}},
        {"far right and below", one, {100000, 100000, 320, 240}, {1600, 840, 320, 240}},
        {"title bar above the screen", one, {500, -5, 320, 240}, {500, 0, 320, 240}},
        {"title bar below the screen", one, {500, 1061, 320, 240}, {500, 840, 320, 240}},
        {"extreme corner", one, {INT_MIN, INT_MIN, 320, 240}, {0, 0, 320, 240}},
        {"larger than the screen: top-left on it", one, {3000, 3000, 2500, 1500}, {0, 0, 2500, 1500}},
        {"on the second monitor: kept", two, {2000, 300, 400, 300}, {2000, 300, 400, 300}},
        {"beyond the second monitor: onto it", two, {5000, 600, 400, 300}, {2800, 600, 400, 300}},
        {"monitor gone: onto the one left", one, {2000, 300, 400, 300}, {1520, 300, 400, 300}},
        {"no screens known: unchanged", {}, {100000, 100000, 320, 240}, {100000, 100000, 320, 240}},
    };
    for (const Row& r : rows) {
        const Rect got = place::restoredFrame(r.stored, r.screens);
        EXPECT_TRUE(same(got, r.restored)) << r.name << ": got " << got.x << "," << got.y << " " << got.w << "x"
                                           << got.h;
    }
}

TEST(WindowPlace, SizeStaysUsable)
{
    struct Row { const char* name; int stored, minimum, desktop, restored; };
    // Zero, negative or below-minimum sizes become the minimum, and sizes past the desktop become
    // the desktop. The desktop wins when it is smaller than the minimum.
    const Row rows[] = {
        {"ordinary", 320, 160, 1920, 320},     {"zero", 0, 160, 1920, 160},
        {"negative", -5, 160, 1920, 160},      {"below the minimum", 100, 160, 1920, 160},
        {"beyond the desktop", 100000, 160, 1920, 1920}, {"largest int", INT_MAX, 120, 1080, 1080},
        {"desktop smaller than the minimum", 100, 160, 120, 120},
    };
    for (const Row& r : rows)
        EXPECT_EQ(place::restoredSize(r.stored, r.minimum, r.desktop), r.restored) << r.name;
}

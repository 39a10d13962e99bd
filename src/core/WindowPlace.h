#pragma once
// Where a window restored from the settings file may go: a size that leaves
// it usable and a title bar on a screen, whatever the file says (a window
// saved on a monitor that is gone is the common case).

#include <vector>

namespace place {

struct Rect {
    int x, y, w, h;
};

// The least outer size a restored window gets: half the first-start size of
// 320 by 240, which still shows the drawing panel beside Panel0 and above
// the bottom panel and the status bar.
inline constexpr int kMinWidth = 160;
inline constexpr int kMinHeight = 120;

// A stored outer size kept between the minimum and the desktop's extent (a
// desktop smaller than the minimum wins).
int restoredSize(int stored, int minimum, int desktop);

// The stored outer frame, moved onto a screen when its title bar (the top
// kTitleBarHeight rows) is not on one. The title bar counts as on a screen
// when a screen holds those rows over kGrabWidth pixels of their width (the
// whole width when narrower). Otherwise the frame goes to the nearest screen
// and is moved the least that puts it wholly on that screen (its top-left
// corner on the screen when it is larger). No screens: unchanged.
inline constexpr int kTitleBarHeight = 20;
inline constexpr int kGrabWidth = 64;
Rect restoredFrame(Rect frame, const std::vector<Rect>& screens);

}  // namespace place

#pragma once
// Program-wide variables. The view state is deliberately a handful of plain
// doubles shared by every view operation, the redraw and the input handlers;
// everything that computes a new view does so in ViewMath and writes it here.

#include <memory>
#include <string>

namespace drawing { class Drawing; }

// The program's own path as it was started; the settings file lies beside it.
extern std::string ExeFile;

// The program's arguments as the system handed them over, bytes unchanged
// (Qt's decoded copies turn bytes that are not valid UTF-8 into U+FFFD, and
// the path would no longer name the program's directory). main records them
// before the window is created.
void SetParamStrs(int argc, char** argv);
// Argument i as recorded, or empty when there is none; 0 is the program.
std::string ParamStr(int i);

// The view window: world x at Panel1's left and right edges, world y at its
// bottom and top edges. Always of the panel's aspect ratio.
extern double WinX1, WinY1, WinX2, WinY2;
// Pixels per world unit, the same on both axes; positive and finite once the
// window exists.
extern double WinScale;
// Panel1's size in pixels as last read.
extern double PanelW, PanelH;
// Extents of the drawing that every fit works from.
extern double DataX1, DataY1, DataX2, DataY2;

// The drawing opened from a file; null while the built-in figure is shown.
// Replaced whole on the GUI thread once a file has been read completely.
extern std::shared_ptr<const drawing::Drawing> LoadedDrawing;

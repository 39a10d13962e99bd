#pragma once
// The command line's export: viewer --export OUT [--size WxH] DRAWING.dxf
// reads the drawing, fits it into a panel of that size (1920x1080 unless
// given) and writes the view (Export.h), with no window and no display,
// reading and writing no settings file. With --layout NAME (or all) it
// writes those layouts instead (SheetExport.h); a name the drawing has
// not ends with status 2 and the list of the layouts there are. Failures give the window's message
// on stderr and a non-zero status.

// Whether the arguments ask for an export (the first one is --export).
bool IsExportCommand(int argc, char** argv);
// Runs it and returns the process's exit status; it makes its own
// application object.
int RunExportCommand(int argc, char** argv);

#pragma once
// The one place a drawing file's reader is picked: opening, reading again
// and the command line's export all read through readDrawingFile. Free of
// Qt; called on whatever thread loads the drawing.

#include "dxf/DxfReader.h"

#include <functional>
#include <string>

// Reads the file at `path` into `sink` with the reader its kind needs.
// `progress` gets the fraction read (0 to 1) and returns false to stop (the
// result is then Cancelled). The file's first bytes pick the reader: DWG
// when it starts with a DWG version ("AC10" and two digits), else DXF.
readers::ReadResult readDrawingFile(const std::string& path, drawing::Sink& sink,
                                const std::function<bool(double)>& progress);

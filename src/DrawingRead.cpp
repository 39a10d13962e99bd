#include "DrawingRead.h"

dxf::ReadResult readDrawingFile(const std::string& path, drawing::Sink& sink,
                                const std::function<bool(double)>& progress)
{
    return dxf::readFile(path, sink, progress);
}

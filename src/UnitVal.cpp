/*
 * Defines the program-wide variables, zero or empty until set, and keeps the recorded arguments in
 * a private vector that is read only through ParamStr.
 */
#include "UnitVal.h"

#include <vector>

std::string ExeFile;

namespace {
std::vector<std::string> gParamStrs;
}

void SetParamStrs(int argc, char** argv)
{
    gParamStrs.assign(argv, argv + (argc > 0 ? argc : 0));
}

std::string ParamStr(int i)
{
    return i >= 0 && static_cast<std::size_t>(i) < gParamStrs.size() ? gParamStrs[i] : std::string();
}

double WinX1 = 0, WinY1 = 0, WinX2 = 0, WinY2 = 0;
double WinScale = 0;
double PanelW = 0, PanelH = 0;
double DataX1 = 0, DataY1 = 0, DataX2 = 0, DataY2 = 0;

std::shared_ptr<const drawing::Drawing> LoadedDrawing;

#include "UnitVal.h"

std::string ExeFile;

double WinX1 = 0, WinY1 = 0, WinX2 = 0, WinY2 = 0;
double WinScale = 0;
double PanelW = 0, PanelH = 0;
double DataX1 = 0, DataY1 = 0, DataX2 = 0, DataY2 = 0;

std::shared_ptr<const dwg::Drawing> LoadedDrawing;

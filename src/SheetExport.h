#pragma once
// Export and print of sheets (layouts): a sheet is plotted as its author
// set it up, on a page of its paper (in millimetres, turned as its plot
// rotation says) at its plot scale, lines at their lineweight. `--layout`
// picks the layouts by name: one, or all of them, one PDF page each or,
// for PNG and SVG, one file each named after the layout (SheetFileNames.h)
// with the layout fitted into the size as the model view is.

#include "Export.h"

#include <QPageLayout>
#include <QString>

#include <optional>
#include <vector>

namespace exporting {

// The page the scene's sheet is plotted on. Empty for model space, and for
// a sheet whose paper is no usable page: none, or a side under 1 mm or
// over 5080 mm (200 inches, the most a PDF page may have); such a sheet
// is fitted onto the model's A4 landscape page instead.
std::optional<QPageLayout> sheetPage(const Scene& scene);
// Draws the scene's sheet on a page of `page`, in the painter's points;
// `pageHeight` is the page's height as the device has it (a PDF's in whole
// points), from whose bottom edge the paper is laid.
void paintSheetPage(QPainter& p, const Scene& scene, const QPageLayout& page, double pageHeight);

// The layouts `--layout NAME` asks for as sheet indices (-1 model space):
// "all" every sheet in tab order, else the one of that name, ignoring
// ASCII case ("Model" is model space). Empty when there is none.
std::optional<std::vector<int>> layoutsNamed(const drawing::Drawing& d, const QString& name);
// "Model, Layout1, Layout2": the layouts there are, for a message.
QString layoutNames(const drawing::Drawing& d);

// Writes `layouts` of the scene's drawing into `out` by its format: a PDF
// one page each; PNG or SVG, w × h pixels, one file for one layout and
// one each beside `out` when `oneFileEach`. The message for the user
// when something could not be written, empty when all was.
QString writeLayouts(const QString& out, const Scene& scene, const std::vector<int>& layouts, int w, int h,
                     bool oneFileEach);

}  // namespace exporting

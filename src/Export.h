#pragma once
// Export and print: a view of the drawing (or of the built-in figure) drawn
// by the same pass as the screen, onto an image (PNG, exactly as the panel
// of that size shows it), an SVG of that size in user units, a PDF page
// (A4 landscape, the view fitted with the fit's margin; a sheet on its
// paper) or a printer's pages. Vector output draws every shown entity in full, with no dots
// standing in for small things, and flattens curves to a tenth of its unit.

#include "ViewMath.h"

#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QPainter;
class QPrinter;
namespace drawing { class Drawing; }

namespace exporting {

enum class Format { Png, Svg, Pdf };
// By the file name's extension, in any case; empty for any other.
std::optional<Format> formatOf(const QString& path);

// What is drawn: a drawing with the layers shown (empty: as the file
// shows them), or the built-in figure when there is no drawing.
struct Scene {
    std::shared_ptr<const drawing::Drawing> drawing;
    std::vector<std::uint8_t> shown;
    // -1 model space; i sheet i of the drawing, which a PDF page or a
    // printer's page shows on its paper at its plot scale (SheetExport.h).
    int sheet = -1;
    // The file it was read from (bytes): its raster images' files are
    // looked for from its folder, and decoded before they are drawn.
    std::string drawingFile;
};

// The view: world (x1, y1) at the bottom-left corner of a panel of
// width × height pixels at `scale` pixels per world unit (PNG and SVG);
// a page is fitted to `page` (PDF, print), by default the world box the
// panel shows.
struct View {
    double x1 = 0, y1 = 0, scale = 1;
    int width = 0, height = 0;
    std::optional<view::Extents> page;
    view::Extents box() const;
};

// Writes the view to `out` in the format its name gives. Returns the
// message for the user when it could not, empty when it did.
QString write(const QString& out, const Scene& scene, const View& v);

// Draws the view on every page the printer has been set up for (one); a
// sheet with paper sets the printer's page to it first.
void print(QPrinter& printer, const Scene& scene, const View& v);

// Draws the scene for a panel of w × h units at (x1, y1) and `scale` units
// per world unit into the painter's current coordinates; `vector`: every
// entity in full detail.
void paintScene(QPainter& p, const Scene& scene, double x1, double y1, double scale, double w, double h,
                bool vector);

}  // namespace exporting

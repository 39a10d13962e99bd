// The viewer's picture of a drawing, for comparing with another program's:
//   dxf_snapshot FILE.dxf OUT.png WIDTH HEIGHT
// reads FILE as the viewer does (texts laid out by the fonts that draw
// them), fits its extents into a WIDTH x HEIGHT white image with a 2 %
// margin and paints it with the viewer's painter.

#include "DrawingFonts.h"
#include "DrawingPainter.h"
#include "drawing/Drawing.h"
#include "dxf/DxfReader.h"

#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cstdio>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc != 5) {
        std::fprintf(stderr, "usage: dxf_snapshot FILE.dxf OUT.png WIDTH HEIGHT\n");
        return 2;
    }
    QGuiApplication app(argc, argv);
    const int width = std::atoi(argv[3]), height = std::atoi(argv[4]);
    if (width <= 0 || height <= 0) {
        std::fprintf(stderr, "dxf_snapshot: size must be positive\n");
        return 2;
    }
    const DrawingFonts fonts;
    drawing::DrawingBuilder builder(fonts);
    const readers::ReadResult r = dxf::readFile(argv[1], builder, [](double) { return true; });
    if (r.status != readers::ReadResult::Ok) {
        std::fprintf(stderr, "dxf_snapshot: %s\n", r.message.c_str());
        return 1;
    }
    const auto d = builder.finish();
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    if (const auto e = d->extents()) {
        const double w = std::max(e->x2 - e->x1, 1e-9), h = std::max(e->y2 - e->y1, 1e-9);
        const double scale = 0.96 * std::min(width / w, height / h);
        drawing::View v;
        v.scale = scale;
        v.x1 = (e->x1 + e->x2) / 2 - width / 2.0 / scale;
        v.y1 = (e->y1 + e->y2) / 2 - height / 2.0 / scale;
        v.panelH = height;
        v.width = width;
        v.height = height;
        QPainter p(&image);
        paintDrawing(p, *d, v);
    }
    if (!image.save(QString::fromLocal8Bit(argv[2]))) {
        std::fprintf(stderr, "dxf_snapshot: cannot write %s\n", argv[2]);
        return 1;
    }
    return 0;
}

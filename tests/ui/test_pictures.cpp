// Raster images in the window: the picture beside the drawing is decoded off
// the GUI thread and drawn once it arrives, cut to its boundary and with its
// brightness, contrast and fade; a missing one keeps its frame, shows its
// file's name and is counted in the load report. Export draws the same.
//
// The drawing (pictures_R2018.dxf) holds three images of one 4 × 2 picture,
// each pixel 10 units square, at x = 0, 50 and 100: the first cut to the
// triangle over its lower left, the second at brightness 75, the third at
// contrast 25 and fade 50.

#include "DrawingPainter.h"
#include "Harness.h"
#include "PictureCache.h"
#include "PictureDecode.h"
#include "drawing/Drawing.h"

#include <QFile>
#include <QPainter>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <gtest/gtest.h>

#include <algorithm>

#include <sys/stat.h>

using namespace harness;

namespace {

QString fixture(const char* name) { return QStringLiteral(DXF_FIXTURES "/") + QString::fromLatin1(name); }

// Row by row from the top.
const QRgb kPicture[2][4] = {
    {qRgb(255, 0, 0), qRgb(0, 255, 0), qRgb(0, 0, 255), qRgb(0, 0, 0)},
    {qRgb(255, 0, 255), qRgb(128, 128, 128), qRgb(255, 255, 0), qRgb(0, 255, 255)},
};

// The drawing, and (unless `withPicture` is false) its picture beside it.
QString drawingIn(const QTemporaryDir& dir, bool withPicture)
{
    const QString path = dir.filePath(QStringLiteral("pictures_R2018.dxf"));
    QFile::copy(fixture("pictures_R2018.dxf"), path);
    if (withPicture) {
        QImage picture(4, 2, QImage::Format_RGB32);
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 4; ++x)
                picture.setPixel(x, y, kPicture[y][x]);
        picture.save(dir.filePath(QStringLiteral("pictures.png")));
    }
    return path;
}

void open(Viewer& v, const QString& path)
{
    v->OpenDrawing(path);
    for (int i = 0; i < 3000 && v->Loading(); ++i)
        QTest::qWait(5);
    // The decode, and the redraw its arrival asks for.
    for (int i = 0; i < 3000 && v->Pictures()->busy(); ++i)
        QTest::qWait(5);
    QTest::qWait(50);
}

// The panel pixel at the centre of picture pixel (column, row) of the image
// at x = left.
QRgb cell(const QImage& panel, double left, int column, int row)
{
    double px = 0, py = 0;
    GLTransPt(left + 10 * column + 5, 20 - 10 * row - 5, px, py);
    return PixelAt(panel, px, py) | 0xFF000000u;
}

std::string rgbText(QRgb c)
{
    return std::to_string(qRed(c)) + "," + std::to_string(qGreen(c)) + "," + std::to_string(qBlue(c));
}

}  // namespace

TEST(Pictures, DrawnOnceDecodedClippedAndAdjusted)
{
    QTemporaryDir dir;
    WriteIni(std::nullopt);
    Viewer v;
    v.setPanelSize(700, 300);
    open(v, drawingIn(dir, true));
    EXPECT_EQ(v->LabelMess->text(), QStringLiteral("pictures_R2018.dxf: 3 entities"));
    const QImage panel = v->im->Bitmap();

    struct Probe {
        const char* name;
        double left;
        int column, row;
        const char* rgb;
    };
    const Probe probes[] = {
        // Inside the triangle: the picture as it is; outside: the panel.
        {"clipped, top left (inside)", 0, 0, 0, "255,0,0"},
        {"clipped, bottom left (inside)", 0, 0, 1, "255,0,255"},
        {"clipped, bottom second (inside)", 0, 1, 1, "128,128,128"},
        {"clipped, top second (outside)", 0, 1, 0, "255,255,255"},
        {"clipped, top right (outside)", 0, 3, 0, "255,255,255"},
        {"clipped, bottom third (inside)", 0, 2, 1, "255,255,0"},
        {"clipped, bottom right (outside)", 0, 3, 1, "255,255,255"},
        // Brightness 75 adds half of full scale.
        {"brighter red", 50, 0, 0, "255,128,128"},
        {"brighter black", 50, 3, 0, "128,128,128"},
        {"brighter grey", 50, 1, 1, "255,255,255"},
        {"brighter cyan", 50, 3, 1, "128,255,255"},
        // Contrast 25 halves the distance from mid-grey, fade 50 goes half
        // way to white: 255 -> 191.25 -> 223, 0 -> 63.75 -> 159.
        {"flatter faded red", 100, 0, 0, "223,159,159"},
        {"flatter faded black", 100, 3, 0, "159,159,159"},
        {"flatter faded grey", 100, 1, 1, "191,191,191"},
    };
    for (const Probe& p : probes) {
        SCOPED_TRACE(p.name);
        EXPECT_EQ(rgbText(cell(panel, p.left, p.column, p.row)), p.rgb);
    }

    // The export from the command line decodes before it draws: the same
    // pixels as the panel.
    const QString out = dir.filePath(QStringLiteral("out.png"));
    const QSize size = LogicalSize(panel);
    QProcess process;
    process.start(QStringLiteral(VIEWER_PROGRAM),
                  {QStringLiteral("--export"), out, QStringLiteral("--size"),
                   QStringLiteral("%1x%2").arg(size.width()).arg(size.height()),
                   dir.filePath(QStringLiteral("pictures_R2018.dxf"))});
    ASSERT_TRUE(process.waitForFinished(60000));
    EXPECT_EQ(process.exitCode(), 0) << process.readAllStandardError().toStdString();
    if (panel.devicePixelRatio() == 1) {
        EXPECT_EQ(QImage(out).convertToFormat(QImage::Format_RGB32), panel.convertToFormat(QImage::Format_RGB32));
    }
    LoadedDrawing.reset();
}

TEST(Pictures, MissingFileKeepsTheFrameShowsItsNameAndIsCounted)
{
    QTemporaryDir dir;
    WriteIni(std::nullopt);
    Viewer v;
    v.setPanelSize(700, 300);
    open(v, drawingIn(dir, false));
    EXPECT_TRUE(v.messages.isEmpty()) << v.messages.join('|').toStdString();
    EXPECT_EQ(v->LabelMess->text(), QStringLiteral("pictures_R2018.dxf: 3 entities; 1 image file not found"));
    const QImage panel = v->im->Bitmap();

    // The second image: its frame, no picture, and the name across its middle.
    double left = 0, top = 0, right = 0, bottom = 0;
    GLTransPt(50, 20, left, top);
    GLTransPt(90, 0, right, bottom);
    bool edge = false;
    for (double y = top - 1; y <= top + 1; y += 0.5)
        edge = edge || !IsWhite(PixelAt(panel, (left + right) / 2, y));
    EXPECT_TRUE(edge) << "the frame's top edge";
    EXPECT_EQ(rgbText(cell(panel, 50, 0, 0)), "255,255,255");
    EXPECT_EQ(rgbText(cell(panel, 50, 3, 1)), "255,255,255");
    int dark = 0, darkOutsideMiddle = 0;
    for (double y = top + 3; y < bottom - 3; y += 1)
        for (double x = left + 3; x < right - 3; x += 1)
            if (!IsWhite(PixelAt(panel, x, y))) {
                ++dark;
                if (std::abs(y - (top + bottom) / 2) > 10)
                    ++darkOutsideMiddle;
            }
    EXPECT_GT(dark, 40) << "the file's name";
    EXPECT_EQ(darkOutsideMiddle, 0);

    // Once the picture is there, a reload draws it and counts nothing missing.
    drawingIn(dir, true);
    open(v, dir.filePath(QStringLiteral("pictures_R2018.dxf")));
    EXPECT_EQ(v->LabelMess->text(), QStringLiteral("pictures_R2018.dxf: 3 entities"));
    EXPECT_EQ(rgbText(cell(v->im->Bitmap(), 50, 0, 0)), "255,128,128");
    LoadedDrawing.reset();
}

namespace {

// Hands out one picture for every request, as a cache that has it would.
struct OnePicture : PictureSource {
    QImage image;
    int asked = 0;
    Picture picture(const PictureRequest&) override
    {
        ++asked;
        Picture p;
        p.image = image;
        return p;
    }
};

}  // namespace

// A header that claims a picture too large to hold, a FIFO under the
// picture's name, views far in and far out, a panel of no size: quiet
// answers, no hang, no crash.
TEST(Pictures, HostileFilesAndExtremeViews)
{
    QTemporaryDir dir;
    const std::string drawingFile = dir.filePath(QStringLiteral("plan.dxf")).toStdString();
    // A PNG header of 200000 × 200000 pixels and no data.
    const unsigned char huge[] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n', 0, 0, 0, 13, 'I', 'H', 'D', 'R',
                                  0, 3, 0x0D, 0x40, 0, 3, 0x0D, 0x40, 8, 2, 0, 0, 0, 0x76, 0x59, 0x1F, 0x5D};
    QFile f(dir.filePath(QStringLiteral("huge.png")));
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write(reinterpret_cast<const char*>(huge), sizeof huge);
    f.close();
    EXPECT_TRUE(pictures::decode("huge.png", drawingFile).isNull());
    ASSERT_EQ(mkfifo(dir.filePath(QStringLiteral("fifo.png")).toLocal8Bit().constData(), 0600), 0);
    EXPECT_TRUE(pictures::decode("fifo.png", drawingFile).isNull());

    drawing::DrawingBuilder b;
    drawing::Image e;
    e.origin = {0, 0};
    e.u = {4, 0};
    e.v = {0, 2};
    e.boundary = {{0, 0}, {4, 0}, {4, 2}, {0, 2}};
    e.file = "a.png";
    e.pixelWidth = 4;
    e.pixelHeight = 2;
    b.add(drawing::Props{}, e);
    const auto d = b.finish();
    OnePicture source;
    source.image = QImage(4, 2, QImage::Format_RGB32);
    source.image.fill(qRgb(255, 0, 0));
    struct View {
        const char* name;
        drawing::View view;
        bool red;   // the panel's middle shows the picture
    };
    const View views[] = {
        {"far in, inside the first pixel", {0.5 - 100 / 1e9, 0.5 - 75 / 1e9, 1e9, 150, 200, 150}, true},
        {"farther in", {1.5 - 100 / 1e13, 1.5 - 75 / 1e13, 1e13, 150, 200, 150}, true},
        {"far out", {-1e9, -1e9, 1e-7, 150, 200, 150}, false},
        {"no panel", {0, 0, 10, 0, 0, 0}, false},
    };
    for (const View& v : views) {
        SCOPED_TRACE(v.name);
        QImage panel(std::max(v.view.width, 1), std::max(v.view.height, 1), QImage::Format_RGB32);
        panel.fill(Qt::white);
        QPainter p(&panel);
        paintDrawing(p, *d, v.view, {}, &source);
        p.end();
        EXPECT_EQ(panel.pixel(panel.width() / 2, panel.height() / 2) == qRgb(255, 0, 0), v.red);
    }
}

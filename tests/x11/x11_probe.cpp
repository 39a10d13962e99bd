// Looks at the X screen the way a user does: grabs it to a PNG, and checks
// that a screenshot shows the viewer's start-up figure where the fit puts it.
//
//   x11_probe grab OUT.png
//       Saves the whole screen. Needs the X display (QT_QPA_PLATFORM=xcb).
//   x11_probe figure SHOT.png CLIENT_X CLIENT_Y CLIENT_W CLIENT_H PANEL2_H
//       Works on the file alone. The client rectangle is the window's client
//       area in screen pixels; Panel1 is derived from it and Panel2's height
//       the way the window lays itself out. Prints one line per sampled
//       point and exits 0 when all match, 1 when one does not, 2 on bad
//       input.
//   x11_probe drag FILE
//       A small window titled "dragsource" at (700, 500) that starts a real
//       drag of FILE (as a file URL) when pressed; the pointer that drives it
//       comes from outside (xdotool). Prints the action the target took and
//       exits when the drag ends.
//   x11_probe view ..., x11_probe pixel ..., x11_probe message ...
//       The window after a user's gestures (x11_view.h).

#include "x11_view.h"

#include <QDrag>
#include <QGuiApplication>
#include <QMimeData>
#include <QMouseEvent>
#include <QRasterWindow>
#include <QTimer>
#include <QUrl>
#include <QImage>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

constexpr int kStatusBarH = 18;
constexpr int kSplitterH = 2;
constexpr int kPanel0W = 79;

// Drawing extents of the start-up figure, in world units.
constexpr double kWorldMin = 0;
constexpr double kWorldMax = 100;

enum class Expect { Blue, Red, White };

const char* expectName(Expect e)
{
    switch (e) {
    case Expect::Blue: return "blue";
    case Expect::Red: return "red";
    case Expect::White: return "white";
    }
    return "?";
}

// Lines are stroked with antialiasing, so a sample near a line's centre may
// be slightly blended with the white paper; the thresholds accept that but
// not a pixel of the other colour or of the paper.
bool matches(QRgb c, Expect e)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    switch (e) {
    case Expect::Blue: return b >= 160 && r <= 110 && g <= 110;
    case Expect::Red: return r >= 160 && g <= 110 && b <= 110;
    case Expect::White: return r >= 250 && g >= 250 && b >= 250;
    }
    return false;
}

bool parseDouble(const char* s, double& out)
{
    char* end = nullptr;
    out = std::strtod(s, &end);
    return end != s && *end == '\0' && std::isfinite(out);
}

int grab(const char* out, const QRect& crop = QRect())
{
    QScreen* screen = QGuiApplication::primaryScreen();
    if (!screen) {
        std::fprintf(stderr, "x11_probe: no screen\n");
        return 2;
    }
    const QPixmap shot = crop.isValid() ? screen->grabWindow(0, crop.x(), crop.y(), crop.width(), crop.height())
                                        : screen->grabWindow(0);
    if (shot.isNull() || !shot.save(QString::fromLocal8Bit(out), "PNG")) {
        std::fprintf(stderr, "x11_probe: cannot grab the screen to %s\n", out);
        return 2;
    }
    return 0;
}

struct Sample {
    std::string what;
    double px, py;   // in Panel1's pixels, unrounded
    Expect expect;
};

int figure(const char* file, const double clientX, const double clientY,
           const double clientW, const double clientH, const double panel2H)
{
    QImage shot;
    if (!shot.load(QString::fromLocal8Bit(file))) {
        std::fprintf(stderr, "x11_probe: cannot read %s\n", file);
        return 2;
    }
    if (clientX < 0 || clientY < 0 || clientX + clientW > shot.width()
        || clientY + clientH > shot.height()) {
        std::fprintf(stderr, "x11_probe: client %gx%g+%g+%g lies outside the %dx%d screenshot\n",
                     clientW, clientH, clientX, clientY, shot.width(), shot.height());
        return 2;
    }

    const double pw = clientW - kPanel0W;
    const double ph = clientH - kStatusBarH - panel2H - kSplitterH;
    if (pw <= 0 || ph <= 0) {
        std::fprintf(stderr, "x11_probe: Panel1 would be %gx%g\n", pw, ph);
        return 2;
    }
    const double span = kWorldMax - kWorldMin;
    const double mid = (kWorldMin + kWorldMax) / 2;
    const double s = std::min(0.9 * pw / span, 0.9 * ph / span);
    const auto toPx = [&](double x) { return (x - mid) * s + pw / 2; };
    const auto toPy = [&](double y) { return ph / 2 - (y - mid) * s; };
    std::printf("Panel1 %gx%g at client origin, scale %.4f px/unit\n", pw, ph, s);

    std::vector<Sample> samples;
    const auto world = [&](const char* what, double x, double y, Expect e) {
        samples.push_back({what, toPx(x), toPy(y), e});
    };
    // One sample on each side away from the corners: a missing side, a
    // shifted window or a wrong scale each move a side off its sample.
    world("bottom side (50,0)", mid, kWorldMin, Expect::Blue);
    world("right side (100,50)", kWorldMax, mid, Expect::Blue);
    world("top side (50,100)", mid, kWorldMax, Expect::Blue);
    world("left side (0,50)", kWorldMin, mid, Expect::Blue);
    // Both strokes of the cross, and where they meet.
    world("cross centre (55,55)", 55, 55, Expect::Red);
    world("cross stroke (52,52)", 52, 52, Expect::Red);
    world("cross stroke (52,58)", 52, 58, Expect::Red);
    // Paper inside the square, on both sides of the cross.
    world("inside square (20,80)", 20, 80, Expect::White);
    world("inside square (80,20)", 80, 20, Expect::White);
    // Paper of Panel1 outside the square: halfway between the square and the
    // panel's edge, on the axis with the wider margin and on the other one.
    const double marginX = toPx(kWorldMin);
    const double marginY = toPy(kWorldMax);
    samples.push_back({"left of square", marginX / 2, ph / 2, Expect::White});
    samples.push_back({"above square", pw / 2, marginY / 2, Expect::White});

    bool ok = true;
    for (const Sample& sample : samples) {
        const int x = static_cast<int>(std::floor(clientX + sample.px));
        const int y = static_cast<int>(std::floor(clientY + sample.py));
        const bool inside = sample.px >= 0 && sample.px < pw && sample.py >= 0 && sample.py < ph;
        const QRgb c = inside ? shot.pixel(x, y) : 0;
        const bool good = inside && matches(c, sample.expect);
        ok = ok && good;
        std::printf("%-4s %-22s panel (%.1f,%.1f) screen (%d,%d) #%06x, want %s%s\n",
                    good ? "ok" : "FAIL", sample.what.c_str(), sample.px, sample.py, x, y,
                    c & 0xFFFFFFu, expectName(sample.expect), inside ? "" : " (outside Panel1)");
    }
    return ok ? 0 : 1;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: x11_probe grab OUT.png [X Y W H]\n"
                 "       x11_probe figure SHOT.png CLIENT_X CLIENT_Y CLIENT_W CLIENT_H PANEL2_H\n");
    return 2;
}

}  // namespace

// The source end of a drag and drop between programs (XDND), as a file
// manager would start it.
class DragSource : public QRasterWindow {
public:
    explicit DragSource(QString file) : file_(std::move(file)) {}

protected:
    void paintEvent(QPaintEvent*) override {}
    void mousePressEvent(QMouseEvent*) override
    {
        auto* mime = new QMimeData;
        mime->setUrls({QUrl::fromLocalFile(file_)});
        // Owned by the window: the data must outlive exec() (see below).
        auto* drag = new QDrag(this);
        drag->setMimeData(mime);
        const Qt::DropAction action = drag->exec(Qt::CopyAction);
        std::printf("drop action %d\n", int(action));
        std::fflush(stdout);
        // The target fetches the data only after the drop; the source has
        // to stay and answer.
        QTimer::singleShot(5000, qApp, &QGuiApplication::quit);
    }

private:
    QString file_;
};

int dragSource(const char* file)
{
    DragSource w(QString::fromLocal8Bit(file));
    w.setTitle(QStringLiteral("dragsource"));
    w.setGeometry(700, 500, 100, 100);
    w.show();
    return QGuiApplication::exec();
}

int main(int argc, char* argv[])
{
    const std::string mode = argc > 1 ? argv[1] : "";
    if (mode == "drag" && argc == 3) {
        QGuiApplication app(argc, argv);
        return dragSource(argv[2]);
    }
    if (mode == "grab" && argc == 3) {
        QGuiApplication app(argc, argv);
        return grab(argv[2]);
    }
    if (mode == "grab" && argc == 7) {
        double v[4];
        for (int i = 0; i < 4; ++i) {
            if (!parseDouble(argv[3 + i], v[i]))
                return usage();
        }
        QGuiApplication app(argc, argv);
        return grab(argv[2], QRect(int(v[0]), int(v[1]), int(v[2]), int(v[3])));
    }
    if (mode == "view")
        return viewCheck(argc, argv);
    if (mode == "pixel")
        return worldPixel(argc, argv);
    if (mode == "message")
        return messageBox(argc, argv);
    if (mode == "figure" && argc == 8) {
        double v[5];
        for (int i = 0; i < 5; ++i) {
            if (!parseDouble(argv[3 + i], v[i]))
                return usage();
        }
        return figure(argv[2], v[0], v[1], v[2], v[3], v[4]);
    }
    return usage();
}

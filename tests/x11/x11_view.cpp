// Judges the viewer's window from a screenshot after a user's gestures: the
// drawing where the navigation steps put it, the rubber band while a right
// drag is under way, and the two status labels, compared with texts rendered
// the way the viewer renders them (same toolkit, same fonts, same display).
// The view model below is this test's own reading of what each gesture does;
// it shares no code with the viewer.

#include "x11_view.h"

#include <QApplication>
#include <QImage>
#include <QLabel>
#include <QMessageBox>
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

// The view: world x at the panel's left and right edges, world y at its
// bottom and top edges, and pixels per world unit.
struct View {
    double x1, y1, x2, y2, s;
};

struct Pt {
    double x, y;
};

Pt toPixel(const View& v, double ph, double x, double y) { return {(x - v.x1) * v.s, ph - (y - v.y1) * v.s}; }
Pt toWorld(const View& v, double px, double py) { return {px / v.s + v.x1, v.y2 - py / v.s}; }

// The window of the given size around a centre at a scale.
View around(double cx, double cy, double pw, double ph, double s)
{
    return {cx - pw / 2 / s, cy - ph / 2 / s, cx + pw / 2 / s, cy + ph / 2 / s, s};
}

// Shows a world rectangle of tw by th: it fills the panel along the axis
// that limits, the other axis shows more.
View showing(double tw, double th, double cx, double cy, double pw, double ph)
{
    tw = std::max(tw, 0.001);
    th = std::max(th, 0.001);
    const double sx = pw / tw, sy = ph / th;
    return around(cx, cy, pw, ph, sx < sy ? sx : sy);
}

// The test figure (0..100 square with its margin of 5 % each side).
View fitView(double pw, double ph)
{
    const double sx = pw / 100 * 0.9, sy = ph / 100 * 0.9;
    return around(50, 50, pw, ph, sx < sy ? sx : sy);
}

bool parseNumbers(const std::string& text, std::vector<double>& out, std::size_t count)
{
    out.clear();
    const char* p = text.c_str();
    while (*p) {
        char* end = nullptr;
        const double v = std::strtod(p, &end);
        if (end == p || !std::isfinite(v))
            return false;
        out.push_back(v);
        p = end;
        if (*p == ',' || *p == '@')
            ++p;
        else if (*p)
            return false;
    }
    return out.size() == count;
}

// One navigation step, as a user triggers it; coordinates are panel pixels.
//   fit                       Home, a right drag right and up, the start
//   wheel:R@X,Y               a wheel notch or a page key: scale times R about the pointer
//   zoom:X0,Y0,X1,Y1          right drag right and down: the box fills the panel
//   zoomout:X0,Y0,X1,Y1       right drag left and up: half the scale about the box's centre
//   paper                     right drag left and down: the A4 landscape range
//   move:X,Y                  right click: the point comes to the centre
//   centre                    End, Insert: the drawing's centre at the current scale
//   pan:X0,Y0,X1,Y1           middle drag: the drawing follows the pointer
//   left|right|up|down[/5]    arrow keys: half a view, a tenth with Shift
bool applyStep(View& v, const std::string& step, double pw, double ph)
{
    const auto colon = step.find(':');
    const std::string name = step.substr(0, colon);
    const std::string args = colon == std::string::npos ? std::string() : step.substr(colon + 1);
    std::vector<double> a;
    if (step == "fit") {
        v = fitView(pw, ph);
    } else if (name == "wheel" && parseNumbers(args, a, 3)) {
        const double r = a[0];
        const Pt w = toWorld(v, a[1], a[2]);
        // The world point under the pointer stays there: scale by r about it.
        v = {w.x - (w.x - v.x1) / r, w.y - (w.y - v.y1) / r, w.x + (v.x2 - w.x) / r, w.y + (v.y2 - w.y) / r,
             v.s * r};
    } else if (name == "zoom" && parseNumbers(args, a, 4)) {
        const Pt p = toWorld(v, a[0], a[1]), q = toWorld(v, a[2], a[3]);
        v = showing(std::fabs(q.x - p.x), std::fabs(q.y - p.y), (p.x + q.x) / 2, (p.y + q.y) / 2, pw, ph);
    } else if (name == "zoomout" && parseNumbers(args, a, 4)) {
        const Pt p = toWorld(v, a[0], a[1]), q = toWorld(v, a[2], a[3]);
        v = showing(2 * (v.x2 - v.x1), 2 * (v.y2 - v.y1), (p.x + q.x) / 2, (p.y + q.y) / 2, pw, ph);
    } else if (step == "paper") {
        v = showing(297 * 1.05, 210 * 1.05, 148.5, 105, pw, ph);
    } else if (name == "move" && parseNumbers(args, a, 2)) {
        const Pt p = toWorld(v, a[0], a[1]);
        const double hw = (v.x2 - v.x1) / 2, hh = (v.y2 - v.y1) / 2;
        v = {p.x - hw, p.y - hh, p.x + hw, p.y + hh, v.s};
    } else if (step == "centre") {
        v = around(50, 50, pw, ph, v.s);
    } else if (name == "pan" && parseNumbers(args, a, 4)) {
        const double dx = (a[0] - a[2]) / v.s, dy = (a[3] - a[1]) / v.s;
        v = {v.x1 + dx, v.y1 + dy, v.x2 + dx, v.y2 + dy, v.s};
    } else {
        std::string dir = step;
        double div = 1;
        if (dir.size() > 2 && dir.compare(dir.size() - 2, 2, "/5") == 0) {
            dir.resize(dir.size() - 2);
            div = 5;
        }
        const double hx = (v.x2 - v.x1) / 2 / div, hy = (v.y2 - v.y1) / 2 / div;
        if (dir == "left") v = {v.x1 - hx, v.y1, v.x2 - hx, v.y2, v.s};
        else if (dir == "right") v = {v.x1 + hx, v.y1, v.x2 + hx, v.y2, v.s};
        else if (dir == "up") v = {v.x1, v.y1 + hy, v.x2, v.y2 + hy, v.s};
        else if (dir == "down") v = {v.x1, v.y1 - hy, v.x2, v.y2 - hy, v.s};
        else return false;
    }
    return true;
}

bool viewAfter(const std::string& ops, double pw, double ph, View& v)
{
    v = fitView(pw, ph);
    for (const QString& step : QString::fromStdString(ops).split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        if (!applyStep(v, step.toStdString(), pw, ph)) {
            std::fprintf(stderr, "x11_probe: unknown step %s\n", step.toUtf8().constData());
            return false;
        }
    }
    return true;
}

bool panelSize(const char* cw, const char* ch, const char* p2h, double& pw, double& ph)
{
    std::vector<double> w, h, p;
    if (!parseNumbers(cw, w, 1) || !parseNumbers(ch, h, 1) || !parseNumbers(p2h, p, 1))
        return false;
    pw = w[0] - kPanel0W;
    ph = h[0] - kStatusBarH - std::lround(p[0]) - kSplitterH;
    return pw > 0 && ph > 0;
}

// Numbers as the status bar shows them: rounded to four decimals, halves
// away from zero, then at most 15 significant digits without trailing zeros;
// a negative zero has no sign.
QString readoutNumber(double w)
{
    double r = std::floor(std::fabs(w) * 10000 + 0.5) / 10000;
    if (!(w >= 0))
        r = -r;
    if (r == 0)
        return QStringLiteral("0");
    char buf[64];
    std::snprintf(buf, sizeof buf, "%.15g", r);
    return QString::fromLatin1(buf);
}

enum class Colour { Blue, Red, White };

const char* colourName(Colour c)
{
    switch (c) {
    case Colour::Blue: return "blue";
    case Colour::Red: return "red";
    case Colour::White: return "white";
    }
    return "?";
}

// Lines are antialiased: a sample on a line's centre may be blended a little
// with the paper, never with the other colour.
bool matches(QRgb c, Colour e)
{
    const int r = qRed(c), g = qGreen(c), b = qBlue(c);
    switch (e) {
    case Colour::Blue: return b >= 160 && r <= 110 && g <= 110;
    case Colour::Red: return r >= 160 && g <= 110 && b <= 110;
    case Colour::White: return r >= 250 && g >= 250 && b >= 250;
    }
    return false;
}

struct Segment {
    Pt a, b;
    Colour colour;
    double width;
};

double distance(Pt p, const Segment& s)
{
    const double dx = s.b.x - s.a.x, dy = s.b.y - s.a.y;
    const double len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((p.x - s.a.x) * dx + (p.y - s.a.y) * dy) / len2 : 0;
    t = std::clamp(t, 0.0, 1.0);
    return std::hypot(p.x - (s.a.x + t * dx), p.y - (s.a.y + t * dy));
}

struct Judge {
    const QImage& shot;
    int cx, cy;
    int failures = 0;
    int checked = 0;

    void sample(const char* what, Pt p, Colour want)
    {
        const int x = static_cast<int>(std::floor(cx + p.x));
        const int y = static_cast<int>(std::floor(cy + p.y));
        const QRgb c = shot.valid(x, y) ? shot.pixel(x, y) : 0;
        ++checked;
        if (matches(c, want))
            return;
        ++failures;
        if (failures <= 12)
            std::printf("FAIL %s at panel (%.1f,%.1f) screen (%d,%d): #%06x, want %s\n", what, p.x, p.y, x, y,
                        c & 0xFFFFFFu, colourName(want));
    }
};

// Compares a status label on the screen with the same text in a label of the
// viewer's kind, in a status bar of the viewer's kind, rendered here.
bool checkLabel(const QImage& shot, int cx, int cy, int cw, int ch, const char* name, const QString& text,
                bool autoSize, const std::string& save)
{
    QWidget bar;
    bar.setAutoFillBackground(true);
    bar.resize(cw, kStatusBarH);
    QLabel label(&bar);
    label.setTextFormat(Qt::PlainText);
    label.setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label.setWordWrap(false);
    label.setText(text);
    // The mode label is as wide as its widest mode text in the label's font
    // (at least 73 px); the readout label starts 7 px after it.
    const QFontMetrics fm = label.fontMetrics();
    int modeW = 73;
    for (const char* mode : {"[画面移動]", "[画面拡大]", "[画面縮小]", "[全体表示]", "[用紙範囲表示]",
                             "[ドラッグ移動]", "[ホイール縮小]", "[ホイール拡大]"}) {
        const QString m = QString::fromUtf8(mode);
        modeW = std::max({modeW, fm.horizontalAdvance(m), fm.boundingRect(m).width()});
    }
    const int label2X = 80 + modeW - 73;
    QRect region;
    if (autoSize) {
        label.setGeometry(QRect(QPoint(label2X, 0), label.sizeHint()));
        // A little of the bar beyond the text: a longer text on the screen shows there.
        region = QRect(label2X, 0, label.width() + 12, label.height());
    } else {
        label.setGeometry(0, 0, modeW, std::max(15, fm.height()));
        region = label.geometry();
    }
    // Clear of the size grip in the bar's right corner.
    region &= QRect(0, 0, cw - 22, kStatusBarH);
    const QImage want = bar.grab().toImage().convertToFormat(QImage::Format_RGB32);

    int differ = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb a = want.pixel(x, y);
            const int sx = cx + x, sy = cy + ch - kStatusBarH + y;
            const QRgb b = shot.valid(sx, sy) ? shot.pixel(sx, sy) : 0;
            if (std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24
                || std::abs(qBlue(a) - qBlue(b)) > 24)
                ++differ;
        }
    }
    const QString shown = QStringLiteral("\"%1\"").arg(text);
    if (differ == 0) {
        std::printf("ok   %s shows %s\n", name, shown.toUtf8().constData());
        return true;
    }
    std::printf("FAIL %s does not show %s: %d of %d pixels differ\n", name, shown.toUtf8().constData(), differ,
                region.width() * region.height());
    if (!save.empty()) {
        const QString base = QString::fromLocal8Bit(save.c_str());
        want.copy(region).save(base + QStringLiteral("-%1-want.png").arg(QLatin1String(name)));
        shot.copy(region.translated(cx, cy + ch - kStatusBarH))
            .save(base + QStringLiteral("-%1-shown.png").arg(QLatin1String(name)));
    }
    return false;
}

int usage()
{
    std::fprintf(stderr,
                 "usage: x11_probe view SHOT.png|- CLIENT_X CLIENT_Y CLIENT_W CLIENT_H PANEL2_H\n"
                 "           [--ops \"STEP ...\"] [--band X0,Y0,X1,Y1] [--label1 TEXT]\n"
                 "           [--label2 TEXT | --readout PX,PY] [--shift DX,DY] [--save PREFIX]\n"
                 "       x11_probe pixel CLIENT_W CLIENT_H PANEL2_H \"STEP ...\" WORLD_X WORLD_Y\n"
                 "       x11_probe message DIALOG_X DIALOG_Y DIALOG_W TEXT\n");
    return 2;
}

}  // namespace

int viewCheck(int argc, char* argv[])
{
    if (argc < 8)
        return usage();
    std::vector<double> client;
    for (int i = 3; i < 8; ++i) {
        std::vector<double> one;
        if (!parseNumbers(argv[i], one, 1))
            return usage();
        client.push_back(one[0]);
    }
    std::string ops = "fit", save;
    std::vector<double> band, readout, shift;
    bool hasLabel1 = false, hasLabel2 = false;
    QString label1, label2;
    for (int i = 8; i < argc; ++i) {
        const std::string opt = argv[i];
        if (i + 1 >= argc)
            return usage();
        const char* value = argv[++i];
        if (opt == "--ops") ops = value;
        else if (opt == "--save") save = value;
        else if (opt == "--band" && parseNumbers(value, band, 4)) {}
        else if (opt == "--readout" && parseNumbers(value, readout, 2)) {}
        else if (opt == "--shift" && parseNumbers(value, shift, 2)) {}
        else if (opt == "--label1") { hasLabel1 = true; label1 = QString::fromUtf8(value); }
        else if (opt == "--label2") { hasLabel2 = true; label2 = QString::fromUtf8(value); }
        else return usage();
    }

    QApplication app(argc, argv);
    QImage shot;
    if (std::string(argv[2]) == "-") {
        QScreen* screen = QGuiApplication::primaryScreen();
        if (!screen) {
            std::fprintf(stderr, "x11_probe: no screen\n");
            return 2;
        }
        shot = screen->grabWindow(0).toImage();
    } else {
        shot.load(QString::fromLocal8Bit(argv[2]));
    }
    if (shot.isNull()) {
        std::fprintf(stderr, "x11_probe: no screenshot\n");
        return 2;
    }
    if (!save.empty())
        shot.save(QString::fromLocal8Bit((save + ".png").c_str()));

    const int cx = int(client[0]), cy = int(client[1]), cw = int(client[2]), ch = int(client[3]);
    double pw, ph;
    if (!panelSize(argv[5], argv[6], argv[7], pw, ph))
        return usage();

    View v;
    if (!viewAfter(ops, pw, ph, v))
        return 2;
    std::printf("panel %gx%g; view x %.6g..%.6g, y %.6g..%.6g, %.6g px/unit\n", pw, ph, v.x1, v.x2, v.y1, v.y2,
                v.s);

    // A middle drag's preview: the last image moved by the drag so far,
    // paper wherever the image does not reach.
    const double dx = shift.empty() ? 0 : shift[0], dy = shift.empty() ? 0 : shift[1];
    std::vector<Segment> figure;
    const auto line = [&](double x1, double y1, double x2, double y2, Colour c, double width) {
        const Pt a = toPixel(v, ph, x1, y1), b = toPixel(v, ph, x2, y2);
        figure.push_back({{a.x + dx, a.y + dy}, {b.x + dx, b.y + dy}, c, width});
    };
    line(0, 0, 100, 0, Colour::Blue, 4);
    line(100, 0, 100, 100, Colour::Blue, 4);
    line(100, 100, 0, 100, Colour::Blue, 4);
    line(0, 100, 0, 0, Colour::Blue, 4);
    line(50, 50, 60, 60, Colour::Red, 2);
    line(50, 60, 60, 50, Colour::Red, 2);
    std::vector<Segment> bandSides;
    if (!band.empty()) {
        const double l = std::min(band[0], band[2]), r = std::max(band[0], band[2]);
        const double t = std::min(band[1], band[3]), b = std::max(band[1], band[3]);
        bandSides = {{{l, t}, {r, t}, Colour::Red, 2}, {{r, t}, {r, b}, Colour::Red, 2},
                     {{r, b}, {l, b}, Colour::Red, 2}, {{l, b}, {l, t}, Colour::Red, 2}};
    }
    const auto inside = [&](Pt p, double inset) {
        return p.x >= inset && p.y >= inset && p.x < pw - inset && p.y < ph - inset;
    };
    // Clear of every stroke but the one sampled, with room for caps and blending.
    const auto clearOf = [&](Pt p, const std::vector<Segment>& strokes, const Segment* except) {
        for (const Segment& s : strokes) {
            if (&s != except && distance(p, s) < s.width * 0.75 + 3)
                return false;
        }
        return true;
    };

    Judge judge{shot, cx, cy};
    int lineSamples = 0;
    for (const std::vector<Segment>* strokes : {&figure, &bandSides}) {
        for (const Segment& s : *strokes) {
            const double len = std::hypot(s.b.x - s.a.x, s.b.y - s.a.y);
            const double step = std::max(5.0, len / 200);
            for (double t = 6; t <= len - 6; t += step) {
                const Pt p{s.a.x + (s.b.x - s.a.x) * t / len, s.a.y + (s.b.y - s.a.y) * t / len};
                // Rubber band sides lie on pixel edges; their stroke covers the pixel after.
                const Pt at = strokes == &bandSides ? Pt{p.x + 0.5, p.y + 0.5} : p;
                if (!inside(at, 3) || !inside({at.x - dx, at.y - dy}, 3) || !clearOf(p, figure, &s)
                    || !clearOf(p, bandSides, &s))
                    continue;
                judge.sample(strokes == &bandSides ? "rubber band" : s.colour == Colour::Blue ? "square" : "cross",
                             at, s.colour);
                ++lineSamples;
            }
        }
    }
    if (lineSamples < 4) {
        std::fprintf(stderr, "x11_probe: the expected view shows too little of the figure to judge it\n");
        return 2;
    }
    for (double y = 4; y < ph - 4; y += 11) {
        for (double x = 4; x < pw - 4; x += 11) {
            const Pt p{x + 0.5, y + 0.5};
            if (clearOf(p, figure, nullptr) && clearOf(p, bandSides, nullptr))
                judge.sample("paper", p, Colour::White);
        }
    }
    std::printf("%s  figure: %d samples, %d on lines, %d wrong\n", judge.failures ? "FAIL" : "ok  ", judge.checked,
                lineSamples, judge.failures);

    bool ok = judge.failures == 0;
    if (hasLabel1)
        ok = checkLabel(shot, cx, cy, cw, ch, "Label1", label1, false, save) && ok;
    if (!readout.empty()) {
        const Pt w = toWorld(v, readout[0], readout[1]);
        hasLabel2 = true;
        label2 = QStringLiteral("X:") + readoutNumber(w.x) + QStringLiteral("\uFF0CY:") + readoutNumber(w.y);
    }
    if (hasLabel2)
        ok = checkLabel(shot, cx, cy, cw, ch, "Label2", label2, true, save) && ok;
    return ok ? 0 : 1;
}

int worldPixel(int argc, char* argv[])
{
    double pw, ph;
    std::vector<double> x, y;
    View v;
    if (argc != 8 || !panelSize(argv[2], argv[3], argv[4], pw, ph) || !parseNumbers(argv[6], x, 1)
        || !parseNumbers(argv[7], y, 1))
        return usage();
    if (!viewAfter(argv[5], pw, ph, v))
        return 2;
    const Pt p = toPixel(v, ph, x[0], y[0]);
    std::printf("%ld %ld\n", std::lround(p.x), std::lround(p.y));
    return 0;
}

int messageBox(int argc, char* argv[])
{
    std::vector<double> at;
    if (argc != 6 || !parseNumbers(std::string(argv[2]) + "," + argv[3] + "," + argv[4], at, 3))
        return usage();
    QApplication app(argc, argv);
    const QImage shot = QGuiApplication::primaryScreen()->grabWindow(0).toImage();
    // The message box the viewer shows, laid out but never mapped.
    QMessageBox box(QMessageBox::Information, QStringLiteral("Form1"), QString::fromUtf8(argv[5]),
                    QMessageBox::Ok);
    box.setAttribute(Qt::WA_DontShowOnScreen);
    box.show();
    QApplication::processEvents();
    const QLabel* label = box.findChild<QLabel*>(QStringLiteral("qt_msgbox_label"));
    if (!label) {
        std::fprintf(stderr, "x11_probe: no text label in the message box\n");
        return 2;
    }
    const QRect region(label->mapTo(&box, QPoint(0, 0)), label->size());
    const QImage want = box.grab().toImage().convertToFormat(QImage::Format_RGB32);
    const int x0 = int(at[0]), y0 = int(at[1]), width = int(at[2]);
    int differ = 0;
    for (int y = region.top(); y <= region.bottom(); ++y) {
        for (int x = region.left(); x <= region.right(); ++x) {
            const QRgb a = want.pixel(x, y);
            const QRgb b = shot.valid(x0 + x, y0 + y) ? shot.pixel(x0 + x, y0 + y) : 0;
            if (std::abs(qRed(a) - qRed(b)) > 24 || std::abs(qGreen(a) - qGreen(b)) > 24
                || std::abs(qBlue(a) - qBlue(b)) > 24)
                ++differ;
        }
    }
    const bool sameWidth = box.width() == width;
    std::printf("%s message box %d wide (%s), text \"%s\": %d of %d pixels differ\n",
                sameWidth && differ == 0 ? "ok  " : "FAIL", width, sameWidth ? "as expected" : "expected other",
                argv[5], differ, region.width() * region.height());
    return sameWidth && differ == 0 ? 0 : 1;
}

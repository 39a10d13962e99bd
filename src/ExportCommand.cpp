/*
 * Runs the program's command-line export without a window. IsExportCommand checks whether the
 * first argument asks for it. RunExportCommand parses the arguments, loads the drawing through
 * readDrawingFile as an open does, and then writes either the layouts given by --layout or model
 * space fitted to the requested size. Every failure prints one line to stderr and returns 1 for a
 * drawing or output failure or 2 for a bad command line; success returns 0.
 */
#include "ExportCommand.h"

#include "DrawingFonts.h"
#include "DrawingLoad.h"
#include "DrawingRead.h"
#include "Export.h"
#include "SheetExport.h"
#include "Texts.h"
#include "drawing/Drawing.h"

#include <QFile>
#include <QGuiApplication>
#include <QRegularExpression>

#include <cstdio>
#include <cstring>
#include <optional>

namespace {

// The image size used when --size is not given.
constexpr int kDefaultW = 1920, kDefaultH = 1080;
// The regular expression accepts up to five digits per side, so anything from 16385 to 99999 is
// refused here.
constexpr int kMaxSide = 16384;

// Exit statuses: 1 the drawing or the output failed, 2 the command line.
constexpr int kFailed = 1;
constexpr int kUsage = 2;

// Returns `status` unchanged, so each caller can write `return fail(...)` as its exit status.
int fail(const QString& message, int status)
{
    const QByteArray text = message.toLocal8Bit();
    std::fprintf(stderr, "%s\n", text.constData());
    return status;
}

// --layout: the layouts named, each as the author set it up.
int RunLayoutExport(const QString& out, const QString& input, const std::shared_ptr<const drawing::Drawing>& drawing,
                    const QString& name, int w, int h)
{
    const auto layouts = exporting::layoutsNamed(*drawing, name);
    // An unknown layout name counts as a command-line error, and the message lists the names the
    // drawing does have.
    if (!layouts)
        return fail(QString::fromUtf8(texts::kExportNoLayout) + name + QString::fromUtf8(texts::kExportLayoutsAre) +
                        exporting::layoutNames(*drawing),
                    kUsage);
    const QString message =
        exporting::writeLayouts(out, {drawing, {}, -1, QFile::encodeName(input).toStdString()}, *layouts, w, h,
                                name == QLatin1String("all"));
    return message.isEmpty() ? 0 : fail(message, kFailed);
}

}  // namespace

bool IsExportCommand(int argc, char** argv)
{
    // Only the first argument is checked; "--export" in any later position does not start an
    // export.
    return argc > 1 && std::strcmp(argv[1], "--export") == 0;
}

int RunExportCommand(int argc, char** argv)
{
    // No display is needed: Qt draws and lays out text without one.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication application(argc, argv);

    QString out, input;
    std::optional<QString> layout;
    int w = kDefaultW, h = kDefaultH;
    // The loop starts at 1, so "--export" is parsed again here and takes its output path. A
    // repeated option, an option with no value or a second bare argument falls through to the
    // usage error.
    for (int i = 1; i < argc; ++i) {
        const QString arg = QString::fromLocal8Bit(argv[i]);
        if (arg == QLatin1String("--export") && i + 1 < argc && out.isEmpty()) {
            out = QString::fromLocal8Bit(argv[++i]);
        } else if (arg == QLatin1String("--size") && i + 1 < argc) {
            // For example, "800x600" gives w 800 and h 600. A string that does not match sets both
            // to 0, and "0x5" fails the range check, so both are refused.
            const auto m = QRegularExpression(QStringLiteral("^(\\d{1,5})x(\\d{1,5})$"))
                               .match(QString::fromLocal8Bit(argv[++i]));
            w = m.hasMatch() ? m.captured(1).toInt() : 0;
            h = m.hasMatch() ? m.captured(2).toInt() : 0;
            if (w < 1 || h < 1 || w > kMaxSide || h > kMaxSide)
                return fail(QString::fromUtf8(texts::kExportBadSize), kUsage);
        } else if (arg == QLatin1String("--layout") && i + 1 < argc && !layout) {
            layout = QString::fromLocal8Bit(argv[++i]);
        } else if (input.isEmpty() && !arg.startsWith(QLatin1String("--"))) {
            input = arg;
        } else {
            return fail(QString::fromUtf8(texts::kExportUsage), kUsage);
        }
    }
    if (out.isEmpty() || input.isEmpty())
        return fail(QString::fromUtf8(texts::kExportUsage), kUsage);
    // The extension is checked before the possibly long load, so a bad output name fails at once
    // with status 2.
    if (!exporting::formatOf(out))
        return fail(out + QLatin1Char('\n') + QString::fromUtf8(texts::kExportUnknownFormat), kUsage);

    const DrawingFonts fonts;
    const loading::Outcome loaded =
        loading::loadDrawing(QFile::encodeName(input).toStdString(), readDrawingFile, fonts, {});
    if (!loaded.drawing)
        return fail(input + QLatin1Char('\n') + QString::fromStdString(loaded.result.message), kFailed);
    const auto& drawing = loaded.drawing;

    if (layout)
        return RunLayoutExport(out, input, drawing, *layout, w, h);

    // Fitted as the window fits it at start, with the layers the file shows
    // (a page fits the same extents); an empty drawing takes the built-in
    // figure's extents.
    const auto b = drawing->extents();
    // An empty drawing has no extents, so it gets a 0 to 100 box on both axes.
    const view::Extents box = b ? view::Extents{b->x1, b->y1, b->x2, b->y2} : view::Extents{0, 0, 100, 100};
    const auto fitted = view::fit(w, h, box, 0, 0, 1);
    if (!fitted)
        return fail(QString::fromUtf8(texts::kExportBadSize), kUsage);
    // The fitted box is also passed as the page, so a PDF fits the same extents as the PNG or SVG
    // would show.
    const QString message =
        exporting::write(out, {drawing, {}, -1, QFile::encodeName(input).toStdString()},
                         {fitted->X1, fitted->Y1, fitted->Scale, w, h, box});
    if (!message.isEmpty())
        return fail(message, kFailed);
    return 0;
}

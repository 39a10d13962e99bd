/*
 * Finds and opens the picture file a drawing names, decodes it with its pixel count capped at
 * kMaxPixels, and makes scaled, colour-adjusted copies of it. scaleStep picks how far a copy is
 * reduced for a given on-screen size, level makes that copy, and adjusted gives the per-channel
 * value table level applies.
 */
#include "PictureDecode.h"

#include "ImagePath.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <cmath>

#include <unistd.h>

namespace pictures {

QImage decode(const std::string& named, const std::string& drawingFile)
{
    const std::string path = imagepath::find(named, drawingFile);
    if (path.empty())
        return {};
    // Once the QFile has opened the descriptor it closes it itself; only a failed open leaves it
    // to be closed here.
    const int fd = imagepath::openRegular(path);
    if (fd < 0)
        return {};
    QFile file;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return {};
    }
    QImageReader reader(&file);
    reader.setAutoTransform(false);
    // The decoder's own limit, in MB, for what the header does not tell.
    reader.setAllocationLimit(int(kMaxPixels * 4 / (1024 * 1024)) + 16);
    const QSize size = reader.size();
    // A header larger than the cap is decoded scaled by the square root of the ratio, so the area
    // fits: 8192 × 8192 (2^26) gives k ≈ 0.707, about 5792 × 5792.
    if (size.isValid() && double(size.width()) * size.height() > double(kMaxPixels)) {
        const double k = std::sqrt(double(kMaxPixels) / (double(size.width()) * size.height()));
        reader.setScaledSize(QSize(std::max(1, int(size.width() * k)), std::max(1, int(size.height() * k))));
    }
    QImage image = reader.read();
    // Checked again after reading, for a size the header did not give or a scaled size the decoder
    // did not honour.
    if (image.isNull() || double(image.width()) * image.height() > double(kMaxPixels))
        return {};
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

int scaleStep(QSize decoded, double pixelWidth, double pixelHeight, double scale)
{
    if (decoded.isEmpty() || !(pixelWidth > 0) || !(pixelHeight > 0) || !(scale > 0) || !std::isfinite(scale))
        return 0;
    // Decoded pixels per drawing pixel, the finer axis: the copy keeps
    // every device pixel's worth on both.
    const double r = std::max(decoded.width() / pixelWidth, decoded.height() / pixelHeight);
    const double octaves = std::log2(scale / r);
    // At or above full resolution, or with NaN, the copy is the decoded picture itself.
    if (!(octaves < 0))
        return 0;
    // No copy under a pixel.
    const double least = -std::log2(double(std::max(decoded.width(), decoded.height())));
    // Rounding up moves toward zero, so the copy is never coarser than needed.
    return int(std::ceil(std::max(octaves, least) * 256));
}

int adjusted(int v, int brightness, int contrast, int fade)
{
    // v = 200 at contrast 100 gives 72.5 × 2 + 127.5 = 272.5, clamped to 255 before fade blends
    // it.
    double x = (v - 127.5) * (contrast / 50.0) + 127.5;
    x += (brightness - 50) * 255.0 / 50.0;
    x = std::clamp(x, 0.0, 255.0);
    x += (255 - x) * (fade / 100.0);
    return int(std::lround(std::clamp(x, 0.0, 255.0)));
}

QImage level(const QImage& decoded, int step, int brightness, int contrast, int fade)
{
    if (decoded.isNull())
        return {};
    // A positive step is treated as 0, so a copy is never enlarged; −512 gives k = 0.25.
    const double k = std::exp2(std::min(step, 0) / 256.0);
    // Rounding up keeps each side at least as large as its share, and never below one pixel.
    const int w = std::max(1, int(std::ceil(decoded.width() * k))), h = std::max(1, int(std::ceil(decoded.height() * k)));
    QImage out = w < decoded.width() || h < decoded.height()
                     ? decoded.scaled(w, h, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
                     : decoded;
    const bool alpha = out.hasAlphaChannel();
    out = out.convertToFormat(alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    // With neutral settings the pixels are left as they are and no table is built.
    if (brightness != 50 || contrast != 50 || fade != 0) {
        int table[256];
        for (int v = 0; v < 256; ++v)
            table[v] = adjusted(v, brightness, contrast, fade);
        for (int y = 0; y < out.height(); ++y) {
            QRgb* row = reinterpret_cast<QRgb*>(out.scanLine(y));
            for (int x = 0; x < out.width(); ++x) {
                const QRgb p = row[x];
                // Alpha is kept as it was; the table is applied to non-premultiplied values, which
                // are premultiplied only at the end.
                row[x] = qRgba(table[qRed(p)], table[qGreen(p)], table[qBlue(p)], qAlpha(p));
            }
        }
    }
    return alpha ? out.convertToFormat(QImage::Format_ARGB32_Premultiplied) : out;
}

}  // namespace pictures

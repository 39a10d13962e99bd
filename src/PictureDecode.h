#pragma once
// Decoding a picture file and making the copies drawn from it: shared by the
// window's cache (on its worker thread) and export (at once). Safe on any
// thread.

#include <QImage>

#include <string>

namespace pictures {

// The most pixels a decoded picture keeps: a larger one is decoded scaled
// down to this (128 MB of 32-bit pixels), so a header that claims a huge
// picture cannot exhaust memory.
inline constexpr long long kMaxPixels = 1LL << 25;

// The picture `named` by the drawing at `drawingFile`, looked for as
// ImagePath.h says; null when no regular file of that name can be read as
// a picture (PNG, JPEG, BMP, TIFF with its plugin...).
QImage decode(const std::string& named, const std::string& drawingFile);

// The scale, decoded pixels to the copy drawn, at which a picture decoded
// `decoded` pixels large (drawn
// `pixelWidth` × `pixelHeight` pixels in the drawing) is drawn one copy
// pixel to one device pixel, `scale` being device pixels per drawing pixel:
// at most 1 (a copy never holds more than the decoded picture), in steps
// of 1/256 of an octave as `scaleStep` numbers them (0: 1, −256: ½...).
int scaleStep(QSize decoded, double pixelWidth, double pixelHeight, double scale);

// `decoded` at the scale of `step` and with brightness, contrast and fade
// applied (each 0..100; 50, 50 and 0 change nothing), in a format the
// painter draws fastest.
QImage level(const QImage& decoded, int step, int brightness, int contrast, int fade);

// The colour value v (0..255) as brightness, contrast and fade make it:
// contrast scales the distance from mid-grey (0: all grey, 50: as it is,
// 100: doubled), brightness adds up to ±255 (0: black, 100: white), and
// fade blends the result toward the white background (100: all white).
int adjusted(int v, int brightness, int contrast, int fade);

}  // namespace pictures

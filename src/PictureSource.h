#pragma once
// Where the painter gets the pictures of raster images: the window's cache,
// which decodes off the GUI thread and answers at once with what it has, or
// export's, which decodes before it answers (it has no GUI to keep going).

#include <QImage>

#include <string>

struct PictureRequest {
    const std::string& file;   // as the drawing names it, UTF-8
    // The picture's size as the drawing gives it, and how many panel pixels
    // one of its pixels spans as drawn (the larger of the two axes).
    double pixelWidth = 0, pixelHeight = 0;
    double scale = 1;
    int brightness = 50, contrast = 50, fade = 0;
};

struct Picture {
    // Adjusted and at least as fine as drawn where it could be; null while
    // it is being decoded. It spans the whole picture whatever its size.
    QImage image;
    bool missing = false;   // no such file, or not a picture that can be read
};

class PictureSource {
public:
    virtual ~PictureSource() = default;
    virtual Picture picture(const PictureRequest& request) = 0;
};

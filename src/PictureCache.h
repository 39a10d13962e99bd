#pragma once
// The window's pictures of raster images. A request is answered at once
// with what is at hand: the picture at the resolution asked for, else the
// nearest one made so far, else nothing while a worker thread decodes the
// file and makes it; `ready` then asks for a redraw. A picture is kept at
// each resolution it was drawn at (a power-of-two reduction of the
// decoded file), so a large scan costs a redraw what it covers on the
// panel, not its size; the oldest are let go past a memory budget.
//
// The GUI thread never waits for a file: a worker may hang in a read for
// good, and the cache lets go of it as the window lets go of a load.

#include "PictureSource.h"

#include <QObject>

#include <memory>
#include <string>

class PictureCache : public QObject, public PictureSource {
    Q_OBJECT
public:
    explicit PictureCache(QObject* parent = nullptr);
    ~PictureCache() override;

    // The drawing whose folder relative names are looked for in. Forgets
    // every picture (the files may have changed, a missing one appeared).
    void setDrawingFile(const std::string& drawingFile);
    Picture picture(const PictureRequest& request) override;
    // True while a picture asked for is still being made.
    bool busy() const;

signals:
    // A picture asked for has been made, or found missing.
    void ready();

private:
    struct Shared;
    // The worker's loop: the waiting requests, latest first, until none is
    // left or the cache has let go.
    static void work(const std::shared_ptr<Shared>& shared);
    std::shared_ptr<Shared> shared_;
};

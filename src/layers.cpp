// The drawing shown and its layers: the list in Panel0, which layers show,
// and the extents of the shown layers that every fit works from.

#include "Unit1.h"
#include "UnitVal.h"
#include "LayerList.h"
#include "DrawingReload.h"
#include "PictureCache.h"
#include "core/AsciiCase.h"
#include "drawing/Colour.h"
#include "drawing/Drawing.h"
#include "drawing/Layers.h"

#include <QFile>
#include <QFileInfo>

#include <unordered_map>

namespace {

// Layer names are compared as DXF compares them: ignoring ASCII case.
std::string nameKey(const std::string& name)
{
    return upperAscii(name);
}

}  // namespace

void TForm1::ShowDrawing(std::shared_ptr<const drawing::Drawing> d, const QString& path, bool keepView)
{
    if (!d)
        return;
    const drawing::Model& m = d->model();
    drawing::LayerShown shown = drawing::fileVisibility(m);
    if (keepView && LoadedDrawing) {
        // The same file read again: each layer keeps what the user chose
        // for the layer of its name; new layers start as the file says.
        std::unordered_map<std::string, std::uint8_t> before;
        const drawing::Model& old = LoadedDrawing->model();
        for (std::size_t i = 0; i < old.layers.size() && i < layerShown_.size(); ++i)
            before.emplace(nameKey(old.layers[i].name), layerShown_[i]);
        for (std::size_t i = 0; i < m.layers.size(); ++i)
            if (const auto it = before.find(nameKey(m.layers[i].name)); it != before.end())
                shown[i] = it->second;
    }
    LoadedDrawing = std::move(d);
    layerShown_ = std::move(shown);
    drawingPath_ = path;
    if (pictures_)
        pictures_->setDrawingFile(QFile::encodeName(path).toStdString());
    if (!keepView && reload_)
        reload_->Watch(path);

    if (!layerList_) {
        layerList_ = new TLayerList(Panel0);
        layerList_->onToggle = [this](int layer, bool on) { SetLayerShown(layer, on); };
        layerList_->onAll = [this](bool on) { SetAllLayersShown(on); };
        layerList_->onEdgeDragStart = [this] { panel0DragStart_ = Panel0->width(); };
        layerList_->onEdgeDrag = [this](double totalDx) { DragPanel0Edge(totalDx); };
        layerList_->show();
    }
    const std::vector<std::size_t> counts = LoadedDrawing->layerEntityCounts();
    std::vector<TLayerList::Row> rows;
    for (std::size_t i = 0; i < m.layers.size(); ++i) {
        TLayerList::Row row;
        row.name = QString::fromStdString(m.layers[i].name);
        row.argb = drawing::drawnArgb(drawing::resolveRgb(m, drawing::Colour{}, std::uint32_t(i), {}));
        row.entities = i < counts.size() ? counts[i] : 0;
        row.shown = layerShown_[i] != 0;
        rows.push_back(row);
    }
    layerList_->SetRows(rows);
    const bool otherSheet = TakeSheets(keepView);
    // Panel0 takes its width for layer names; Panel1 follows at once.
    Realign();
    TakeShownExtents();
    if (keepView && otherSheet)
        ShowSheetView();
    else if (keepView)
        dispDraw();
}

void TForm1::SetLayerShown(int layer, bool shown)
{
    if (layer < 0 || std::size_t(layer) >= layerShown_.size())
        return;
    layerShown_[std::size_t(layer)] = shown;
    if (layerList_)
        layerList_->SetShown(layerShown_);
    TakeShownExtents();
    dispDraw();
}

void TForm1::SetAllLayersShown(bool shown)
{
    if (layerShown_.empty())
        return;
    std::fill(layerShown_.begin(), layerShown_.end(), std::uint8_t(shown));
    if (layerList_)
        layerList_->SetShown(layerShown_);
    TakeShownExtents();
    dispDraw();
}

// Every fit (start, Home, the fit gesture) covers the shown layers, or in a
// sheet its paper. With nothing shown the extents of the built-in figure
// give the fit a sensible scale.
void TForm1::TakeShownExtents()
{
    const auto b = !LoadedDrawing ? std::nullopt
                   : sheetShown_ >= 0 ? LoadedDrawing->sheetExtents(std::size_t(sheetShown_))
                                      : LoadedDrawing->extents(layerShown_);
    DataX1 = b ? b->x1 : 0;
    DataY1 = b ? b->y1 : 0;
    DataX2 = b ? b->x2 : 100;
    DataY2 = b ? b->y2 : 100;
}

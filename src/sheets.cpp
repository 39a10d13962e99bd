// The drawing's layouts: model space and its sheets, which one is shown,
// the view each was left in, the list at the top of Panel0 and the caption
// that names the layout shown.

#include "Unit1.h"
#include "UnitVal.h"
#include "SheetList.h"
#include "Texts.h"
#include "core/AsciiCase.h"
#include "drawing/Drawing.h"

#include <QFileInfo>

#include <unordered_map>

namespace {

// Model space, unless it is empty and a sheet is not: a drawing made on
// its sheets opens on the first of them that shows something.
int openingSheet(const drawing::Drawing& d, const std::vector<drawing::SheetInfo>& sheets)
{
    if (!d.modelEmpty())
        return -1;
    for (std::size_t i = 0; i < sheets.size(); ++i) {
        const drawing::SheetInfo& s = sheets[i];
        // A sheet without paper has the box of what it draws as extents.
        const bool paper = s.paperWidth > 0 && s.paperHeight > 0;
        if (s.viewports > 0 || (!paper && d.sheetExtents(i)))
            return int(i);
    }
    return -1;
}

}  // namespace

// Called by ShowDrawing once LoadedDrawing is the new drawing. A reload
// (keepView) keeps the layout shown and every layout's view by name; a
// layout that is gone falls back to model space. True when the layout
// shown is another than before.
bool TForm1::TakeSheets(bool keepView)
{
    const std::vector<drawing::SheetInfo> sheets = LoadedDrawing->sheets();
    std::vector<std::string> names;
    for (const drawing::SheetInfo& s : sheets)
        names.push_back(s.name);

    std::vector<std::optional<view::Window>> views(names.size() + 1);
    int shown = -1;
    if (keepView) {
        std::unordered_map<std::string, int> before;
        for (std::size_t i = 0; i < sheetNames_.size(); ++i)
            before.emplace(upperAscii(sheetNames_[i]), int(i));   // as the file compares them
        // The current view is kept by the caller; it is the shown layout's.
        if (sheetShown_ + 1 < int(sheetViews_.size()))
            sheetViews_[std::size_t(sheetShown_ + 1)] = view::Window{WinX1, WinY1, WinX2, WinY2, WinScale};
        if (!sheetViews_.empty())
            views[0] = sheetViews_[0];
        for (std::size_t i = 0; i < names.size(); ++i) {
            const auto it = before.find(upperAscii(names[i]));
            if (it == before.end())
                continue;
            if (std::size_t(it->second) + 1 < sheetViews_.size())
                views[i + 1] = sheetViews_[std::size_t(it->second) + 1];
            if (it->second == sheetShown_)
                shown = int(i);
        }
    } else {
        shown = openingSheet(*LoadedDrawing, sheets);
    }
    sheetNames_ = std::move(names);
    sheetViews_ = std::move(views);
    const bool changed = shown != sheetShown_;
    sheetShown_ = shown;

    if (sheetNames_.empty()) {
        // A drawing without sheets shows Panel0 as a drawing always did.
        delete sheetList_;
        sheetList_ = nullptr;
    } else {
        if (!sheetList_) {
            sheetList_ = new TSheetList(Panel0);
            sheetList_->onChoose = [this](int row) { ShowSheet(row - 1); };
            sheetList_->show();
        }
        QStringList rows{QString::fromUtf8(texts::kModelLayout)};
        for (const std::string& n : sheetNames_)
            rows << QString::fromStdString(n);
        sheetList_->SetRows(rows);
        sheetList_->SetCurrent(sheetShown_ + 1);
    }
    ShowCaption();
    return changed;
}

void TForm1::ShowSheet(int sheet)
{
    if (!LoadedDrawing || sheet < -1 || sheet >= int(sheetNames_.size()) || sheet == sheetShown_)
        return;
    // A gesture under way works in the view it began in.
    if (MouseDownFlag || WrkBmp)
        return;
    sheetViews_[std::size_t(sheetShown_ + 1)] = view::Window{WinX1, WinY1, WinX2, WinY2, WinScale};
    sheetShown_ = sheet;
    if (sheetList_)
        sheetList_->SetCurrent(sheet + 1);
    ShowCaption();
    TakeShownExtents();
    ShowSheetView();
}

// The view the layout shown was left in, or a fit on its first visit.
void TForm1::ShowSheetView()
{
    const std::optional<view::Window> before = sheetViews_[std::size_t(sheetShown_ + 1)];
    if (!before) {
        dispBai(0, 0, 1);
        return;
    }
    // The panel may have changed size since: the view keeps its top-left
    // corner and scale, as a resize would have done.
    PanelW = Panel1->width();
    PanelH = Panel1->height();
    const view::Window w = view::resized(*before, PanelW, PanelH);
    WinX1 = w.X1;
    WinY1 = w.Y1;
    WinX2 = w.X2;
    WinY2 = w.Y2;
    WinScale = w.Scale;
    dispDraw();
}

void TForm1::ShowCaption()
{
    QString caption = QString::fromUtf8(texts::kCaption);
    if (!drawingPath_.isEmpty())
        caption += QString::fromUtf8(texts::kCaptionFileSeparator) + QFileInfo(drawingPath_).fileName();
    // Model space keeps the caption it always had; a sheet adds its name.
    if (sheetShown_ >= 0 && std::size_t(sheetShown_) < sheetNames_.size())
        caption += QString::fromUtf8(texts::kCaptionFileSeparator) +
                   QString::fromStdString(sheetNames_[std::size_t(sheetShown_)]);
    setWindowTitle(caption);
}

// The list shows all its rows, up to a third of Panel0's height; the
// layer list keeps the rest.
int TForm1::SheetListHeight(int top) const
{
    return sheetList_ ? sheetList_->HeightFor(top / 3) : 0;
}

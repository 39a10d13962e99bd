/*
 * Wraps a QListWidget that fills the whole widget and turns its mouse input into one callback. The
 * window fills the list with SetRows and marks the shown layout with SetCurrent. A left press on a
 * row only calls onChoose with that row, and the window answers with SetCurrent once it has
 * switched. RowRect and HeightFor let tests and the panel layout place the rows.
 */
#include "SheetList.h"

#include <QListWidget>
#include <QMouseEvent>

#include <algorithm>

TSheetList::TSheetList(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    list_ = new QListWidget(this);
    list_->setObjectName(QStringLiteral("SheetList"));
    list_->setUniformItemSizes(true);
    list_->setSelectionMode(QAbstractItemView::SingleSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    // The view itself never sees the button: the row shown changes only
    // when the window has switched to it (SetCurrent).
    list_->viewport()->installEventFilter(this);
}

void TSheetList::SetRows(const QStringList& names)
{
    list_->clear();
    for (const QString& name : names) {
        auto* item = new QListWidgetItem(name, list_);
        item->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
        item->setToolTip(name);
    }
}

void TSheetList::SetCurrent(int row)
{
    // An out-of-range row, an empty list included, leaves the mark as it was.
    if (row < 0 || row >= list_->count())
        return;
    list_->setCurrentRow(row);
    list_->scrollToItem(list_->item(row));
}

int TSheetList::CurrentRow() const
{
    return list_->currentRow();
}

int TSheetList::RowCount() const
{
    return list_->count();
}

QString TSheetList::RowText(int i) const
{
    const QListWidgetItem* item = list_->item(i);
    return item ? item->text() : QString();
}

QRect TSheetList::RowRect(int i) const
{
    const QRect r = list_->visualItemRect(list_->item(i));
    // Item rectangles are in viewport coordinates, so they are shifted by the viewport's offset,
    // which is the frame.
    return r.translated(list_->viewport()->mapTo(this, QPoint(0, 0)));
}

int TSheetList::HeightFor(int limit) const
{
    // The first row's hint stands for all rows, since sizes are uniform; with no rows it may be
    // -1, hence at least 1. Example: rows of 20, 3 rows and a frame of 1 give 62, and a limit of
    // 50 gives 50.
    const int rowH = std::max(1, list_->sizeHintForRow(0));
    const int frame = 2 * list_->frameWidth();
    return std::clamp(rowH * list_->count() + frame, 0, std::max(0, limit));
}

void TSheetList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    list_->setGeometry(0, 0, width(), height());
}

bool TSheetList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched != list_->viewport())
        return QWidget::eventFilter(watched, event);
    const QEvent::Type type = event->type();
    if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
        type != QEvent::MouseButtonRelease && type != QEvent::MouseMove)
        return QWidget::eventFilter(watched, event);
    auto* e = static_cast<QMouseEvent*>(event);
    if (type == QEvent::MouseButtonPress && e->button() == Qt::LeftButton)
        if (QListWidgetItem* item = list_->itemAt(e->position().toPoint()))
            if (onChoose)
                onChoose(list_->row(item));
    // Every press, release, double click and move on the viewport is consumed, so the list's own
    // selection never follows the mouse.
    return true;
}

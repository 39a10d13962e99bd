/*
 * Builds the layer panel from a tree widget used as a flat two-column list, two buttons below it
 * and a grip strip on its left edge, all placed by hand on every resize. SetRows fills the list
 * and stores each row's layer index in the item's user data, which SetShown and the click handling
 * read back to name the layer. An event filter on the list's viewport turns left presses and
 * double clicks into check toggles reported through onToggle. The same filter turns grip presses
 * and drags into onEdgeDragStart and onEdgeDrag calls.
 */
#include "LayerList.h"

#include "Texts.h"

#include <QHeaderView>
#include <QMouseEvent>
#include <QPainter>
#include <QPixmap>
#include <QPushButton>
#include <QTreeWidget>

namespace {

// The grip's width: easy to catch, narrow enough to leave the list its room.
constexpr int kGripW = 4;
// Side of a swatch in pixels, also used as the list's icon size so swatches are not rescaled.
constexpr int kSwatch = 10;

// A square of the layer's colour with a one-pixel grey border drawn inside its edge, since the
// rect spans 0..kSwatch-1.
QIcon swatch(std::uint32_t argb)
{
    QPixmap pm(kSwatch, kSwatch);
    pm.fill(QColor::fromRgba(argb));
    QPainter p(&pm);
    p.setPen(Qt::gray);
    p.drawRect(0, 0, kSwatch - 1, kSwatch - 1);
    return QIcon(pm);
}

}  // namespace

TLayerList::TLayerList(QWidget* parent) : QWidget(parent)
{
    setFocusPolicy(Qt::NoFocus);
    list_ = new QTreeWidget(this);
    list_->setObjectName(QStringLiteral("LayerList"));
    list_->setColumnCount(2);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setUniformRowHeights(true);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    list_->setFocusPolicy(Qt::NoFocus);
    list_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    list_->setIconSize(QSize(kSwatch, kSwatch));
    // The name column takes the spare width and the count column only what its numbers need, so
    // counts are never cut off.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    // A press anywhere on a row toggles it, the second press of a double
    // click as well: the view itself never sees the button (no selection,
    // no editing, no toggling by the check box on its own).
    list_->viewport()->installEventFilter(this);

    allOn_ = new QPushButton(QString::fromUtf8(texts::kAllLayersOn), this);
    allOn_->setObjectName(QStringLiteral("AllLayersOn"));
    allOff_ = new QPushButton(QString::fromUtf8(texts::kAllLayersOff), this);
    allOff_->setObjectName(QStringLiteral("AllLayersOff"));
    for (QPushButton* b : {allOn_, allOff_}) {
        b->setFocusPolicy(Qt::NoFocus);
        b->setAutoDefault(false);
    }
    // With onAll unset the buttons do nothing.
    connect(allOn_, &QPushButton::clicked, this, [this] { if (onAll) onAll(true); });
    connect(allOff_, &QPushButton::clicked, this, [this] { if (onAll) onAll(false); });

    grip_ = new QWidget(this);
    grip_->setObjectName(QStringLiteral("Panel0Grip"));
    grip_->setCursor(Qt::SplitHCursor);
    grip_->installEventFilter(this);
}

// Rebuilds every row; item flags allow no selection and no user checking, so only the event filter
// changes a check.
void TLayerList::SetRows(const std::vector<Row>& rows)
{
    list_->clear();
    for (std::size_t i = 0; i < rows.size(); ++i) {
        auto* item = new QTreeWidgetItem(list_);
        item->setFlags(Qt::ItemIsEnabled);
        item->setData(0, Qt::UserRole, int(i));
        item->setIcon(0, swatch(rows[i].argb));
        item->setText(0, rows[i].name);
        item->setToolTip(0, rows[i].name);
        item->setText(1, QString::number(rows[i].entities));
        item->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        item->setCheckState(0, rows[i].shown ? Qt::Checked : Qt::Unchecked);
    }
}

void TLayerList::SetShown(const std::vector<std::uint8_t>& shown)
{
    for (int i = 0; i < list_->topLevelItemCount(); ++i) {
        QTreeWidgetItem* item = list_->topLevelItem(i);
        const int layer = item->data(0, Qt::UserRole).toInt();
        // A layer past the end of `shown` counts as shown: with three entries, the row for layer 5
        // stays checked.
        const bool on = layer >= int(shown.size()) || shown[std::size_t(layer)];
        item->setCheckState(0, on ? Qt::Checked : Qt::Unchecked);
    }
}

int TLayerList::RowCount() const
{
    return list_->topLevelItemCount();
}

QRect TLayerList::RowRect(int i) const
{
    // The item's rect is in viewport coordinates, so it is moved by the viewport's offset inside
    // this widget; i must be 0..RowCount()-1.
    const QRect r = list_->visualItemRect(list_->topLevelItem(i));
    return r.translated(list_->viewport()->mapTo(this, QPoint(0, 0)));
}

bool TLayerList::RowChecked(int i) const
{
    return list_->topLevelItem(i)->checkState(0) == Qt::Checked;
}

QString TLayerList::RowText(int i, int column) const
{
    return list_->topLevelItem(i)->text(column);
}

void TLayerList::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    const int w = width(), h = height();
    const int buttonH = allOn_->sizeHint().height();
    // The grip takes the left kGripW pixels and the list the rest above the buttons, which split
    // that width with any odd pixel to the second: at w = 205, inner is 201, all on gets 100 and
    // all off 101 starting at x = 104.
    const int inner = std::max(0, w - kGripW);
    list_->setGeometry(kGripW, 0, inner, std::max(0, h - buttonH));
    allOn_->setGeometry(kGripW, h - buttonH, inner / 2, buttonH);
    allOff_->setGeometry(kGripW + inner / 2, h - buttonH, inner - inner / 2, buttonH);
    grip_->setGeometry(0, 0, kGripW, h);
}

bool TLayerList::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == list_->viewport()) {
        const QEvent::Type type = event->type();
        if (type != QEvent::MouseButtonPress && type != QEvent::MouseButtonDblClick &&
            type != QEvent::MouseButtonRelease)
            return QWidget::eventFilter(watched, event);
        auto* e = static_cast<QMouseEvent*>(event);
        // Right and middle presses and every release are swallowed without toggling.
        if (type != QEvent::MouseButtonRelease && e->button() == Qt::LeftButton)
            if (QTreeWidgetItem* item = list_->itemAt(e->position().toPoint())) {
                const int layer = item->data(0, Qt::UserRole).toInt();
                // The new state is the opposite of the row's current check.
                const bool shown = item->checkState(0) != Qt::Checked;
                item->setCheckState(0, shown ? Qt::Checked : Qt::Unchecked);
                if (onToggle)
                    onToggle(layer, shown);
            }
        // Returning true keeps the view from handling the button at all.
        return true;
    }
    if (watched != grip_)
        return QWidget::eventFilter(watched, event);
    switch (event->type()) {
    case QEvent::MouseButtonPress: {
        auto* e = static_cast<QMouseEvent*>(event);
        if (e->button() == Qt::LeftButton) {
            // Global coordinates, so the grip moving with the panel as it widens does not shift
            // the reference; only a left press sets it.
            pressGlobalX_ = e->globalPosition().x();
            if (onEdgeDragStart)
                onEdgeDragStart();
        }
        return true;
    }
    case QEvent::MouseMove: {
        auto* e = static_cast<QMouseEvent*>(event);
        // Moves with no recorded press or without the left button held are swallowed and report
        // nothing.
        if (pressGlobalX_ && (e->buttons() & Qt::LeftButton) && onEdgeDrag)
            onEdgeDrag(e->globalPosition().x() - *pressGlobalX_);
        return true;
    }
    case QEvent::MouseButtonRelease:
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton)
            pressGlobalX_.reset();
        return true;
    default:
        return QWidget::eventFilter(watched, event);
    }
}

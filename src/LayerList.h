#pragma once
// The layer list Panel0 holds while a drawing is open: per layer a check
// box, a colour swatch, the name and how many entities it holds, with "all
// on" and "all off" below, and a grip on the left edge that widens the
// panel. It takes no keyboard focus, so keys keep going to the drawing
// area's handlers, and it only reports what the user did; the window
// decides what follows.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <vector>

class QTreeWidget;
class QTreeWidgetItem;
class QPushButton;

class TLayerList : public QWidget {
    Q_OBJECT
public:
    explicit TLayerList(QWidget* parent);

    struct Row {
        QString name;
        std::uint32_t argb = 0;   // the swatch, as the layer's colour is drawn
        std::size_t entities = 0;
        bool shown = true;
    };
    void SetRows(const std::vector<Row>& rows);
    void SetShown(const std::vector<std::uint8_t>& shown);
    int RowCount() const;
    // Where row i is, in this widget's coordinates (for clicks in tests).
    QRect RowRect(int i) const;
    bool RowChecked(int i) const;
    QString RowText(int i, int column) const;
    QPushButton* AllOn() const { return allOn_; }
    QPushButton* AllOff() const { return allOff_; }
    QWidget* Grip() const { return grip_; }

    std::function<void(int layer, bool shown)> onToggle;
    std::function<void(bool shown)> onAll;
    // The grip: pressed, then dragged by totalDx pixels (right: narrower).
    std::function<void()> onEdgeDragStart;
    std::function<void(double totalDx)> onEdgeDrag;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QTreeWidget* list_;
    QPushButton* allOn_;
    QPushButton* allOff_;
    QWidget* grip_;
    std::optional<double> pressGlobalX_;
};

#pragma once
// The list of a drawing's layouts at the top of Panel0, above the layer
// list, while a drawing with sheets is open: "Model" first, then the sheets
// in tab order, the one shown marked. A click on a row asks for that
// layout; like the layer list it takes no keyboard focus and only reports
// the click, the window decides what follows.

#include <QWidget>

#include <functional>

class QListWidget;

class TSheetList : public QWidget {
    Q_OBJECT
public:
    explicit TSheetList(QWidget* parent);

    void SetRows(const QStringList& names);
    // Marks row `row` as the one shown.
    void SetCurrent(int row);
    int CurrentRow() const;
    int RowCount() const;
    QString RowText(int i) const;
    // Where row i is, in this widget's coordinates (for clicks in tests).
    QRect RowRect(int i) const;
    // The height that shows every row, but no more than `limit`.
    int HeightFor(int limit) const;

    // Row 0 is model space, row i sheet i - 1.
    std::function<void(int row)> onChoose;

protected:
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QListWidget* list_;
};

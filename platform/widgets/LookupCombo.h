#pragma once

#include <QComboBox>

// A combo box over an id/title model: shows the title column, answers the id of the chosen
// row. A refill of the model keeps the chosen id (when it is still there) without firing the
// change signals, so a shared pick list can be reloaded under open editors.
class LookupCombo : public QComboBox {
    Q_OBJECT
public:
    explicit LookupCombo(QWidget* parent = nullptr);

    void setLookupModel(QAbstractItemModel* model, int idColumn, int titleColumn);
    int idColumn() const { return m_idColumn; }
    QVariant currentId() const;
    bool setCurrentId(const QVariant& id);
    int rowOfId(const QVariant& id) const;

private:
    int m_idColumn = 0;
    QVariant m_keptId;
    bool m_wasBlocked = false;
};

// A lookup combo whose popup is a table of all the model's columns: 12 rows high and sizeable
// by its corner grip; the size the user gives it is kept for the next opening. Rows the model
// makes unselectable are headings (GroupedRowsModel): one cell wide, never chosen.
class QFrame;
class QTableView;
class GridLookupCombo : public LookupCombo {
    Q_OBJECT
public:
    explicit GridLookupCombo(QWidget* parent = nullptr);
    static constexpr int kVisibleRows = 12;

    void showPopup() override;
    void hidePopup() override;
    QTableView* popupTable() const { return m_table; }
    QFrame* popupFrame() const { return m_popup; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void choose(const QModelIndex& index);
    void spanHeadings();

    QFrame* m_popup;
    QTableView* m_table;
    QSize m_popupSize;
};

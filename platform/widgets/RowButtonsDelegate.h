#pragma once

#include <QStringList>
#include <QStyledItemDelegate>

// Draws a row of push buttons in each cell of a grid's operations column and reports which
// one was clicked.
class RowButtonsDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    explicit RowButtonsDelegate(const QStringList& buttons, QObject* parent = nullptr);

    QStringList buttons() const { return m_buttons; }
    QRect buttonRect(const QRect& cell, int button) const;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    bool editorEvent(QEvent* event, QAbstractItemModel* model, const QStyleOptionViewItem& option,
                     const QModelIndex& index) override;

signals:
    void buttonClicked(const QModelIndex& index, int button);

private:
    QStringList m_buttons;
};

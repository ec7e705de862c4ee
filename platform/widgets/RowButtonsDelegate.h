#pragma once

#include <QFont>
#include <QPixmap>
#include <QStringList>
#include <QStyledItemDelegate>

// Draws a row of push buttons in each cell of a grid's operations column and reports which
// one was clicked. Every row shows the same buttons in the same state, so they are drawn once
// per cell size, palette and font and then copied.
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
    // Everything the drawn buttons depend on.
    struct Look {
        QSize size;
        qreal ratio = 0;
        qint64 palette = 0;
        QFont font;
        const QStyle* style = nullptr;
        bool operator==(const Look& other) const = default;
    };

    QPixmap drawButtons(const QPainter* painter, const QStyleOptionViewItem& option) const;

    QStringList m_buttons;
    mutable QPixmap m_drawn;
    mutable Look m_drawnLook;
};

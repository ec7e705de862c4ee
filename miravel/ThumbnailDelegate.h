#pragma once

#include <QIcon>
#include <QStyledItemDelegate>

// Paints one thumbnail cell: a flat cell with a one-pixel border, the picture (or a loading
// icon) and the file name below it.
class ThumbnailDelegate : public QStyledItemDelegate {
public:
    explicit ThumbnailDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

    // The room the picture of a cell gets, above its file name.
    static QSize pictureBox();

private:
    QIcon m_loading;
};

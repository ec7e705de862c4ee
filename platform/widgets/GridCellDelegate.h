#pragma once

#include "KeptLooks.h"

#include <QFont>
#include <QPixmap>
#include <QStyledItemDelegate>
#include <functional>

// The grids' cells as the style draws them, each look drawn once and then copied. A grid shows
// the same few values (a type, a source, a level, a tick) in many rows and draws every visible
// cell again on each load, sort or scroll; the style lays the text out three times per cell.
// A look is known by everything the style draws from: the text, the size, the states, the
// check, alignment, eliding, font, palette, background and style; a change of the view's
// style, font or palette drops them all. Cells with an icon or colours of their own are drawn
// by the style every time.
class GridCellDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    // Looks are kept for the cells of `parent` when it is a widget.
    explicit GridCellDelegate(QObject* parent = nullptr);

    void paint(QPainter* painter, const QStyleOptionViewItem& option,
               const QModelIndex& index) const override;
    // A transparent picture of a cell of `size` at the device pixel ratio `painter` draws at.
    static QPixmap blankCell(const QPainter* painter, const QSize& size);
    // A look of `size` drawn by `draw(QPainter*)` at its own origin, with the font and render
    // hints of `painter`, which it is then copied onto.
    static QPixmap drawnLook(const QPainter* painter, const QSize& size,
                             const std::function<void(QPainter*)>& draw);
    // A brush a kept look may be drawn with: none or a plain colour. A texture or gradient is
    // drawn from the place it is painted at, not from the corner of the look.
    static bool isPlainBrush(const QBrush& brush);
    // Looks drawn by the style since the delegate was made (kept ones are not counted).
    int drawnLooks() const { return m_looks.drawn(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

    // Everything a cell's look is drawn from.
    struct Look {
        QString text;
        QFont font;
        QSize size;
        qint64 palette = 0;
        QRgba64 background;
        const QStyle* style = nullptr;
        qreal ratio = 1;
        quint32 state = 0;
        quint32 features = 0;
        quint32 alignment = 0;
        quint8 check = 0;
        quint8 elide = 0;
        quint8 direction = 0;
        quint8 position = 0;
        quint8 backgroundStyle = 0;
        bool operator==(const Look& other) const;
    };
    friend size_t qHash(const Look& look, size_t seed);

private:
    QPixmap drawLook(const QPainter* painter, const QStyleOptionViewItem& option) const;

    QWidget* m_view = nullptr;
    mutable KeptLooks<Look> m_looks;
};

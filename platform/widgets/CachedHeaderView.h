#pragma once

#include "KeptLooks.h"

#include <QFont>
#include <QHeaderView>

class QStyleOptionHeaderV2;

// A header whose sections are drawn by the style once per look and then copied. A grid's
// headers are painted again on every load, sort and scroll, and a style sheet draws each
// section through its rules, while the captions (and the row numbers at the top of a grid)
// look the same each time. A look is known by everything the drawing reads: the style option
// the header makes for the section (its text, size, states such as hover, press and selection,
// sort indicator, position, alignment, palette and direction), the painter's font, the pixel
// ratio, the style, and what a subclass draws over it (`sectionExtras`); a change of the
// header's style, font, palette or direction drops them all. Sections with an icon, or with
// colours or a font of their own, are drawn every time.
class CachedHeaderView : public QHeaderView {
    Q_OBJECT
public:
    explicit CachedHeaderView(Qt::Orientation orientation, QWidget* parent = nullptr);

    // Looks drawn by the style since the header was made (copies of kept ones not counted).
    int drawnLooks() const { return m_looks.drawn(); }
    // Off: every section is drawn by the style on every paint, as a plain header does.
    void setKeepingLooks(bool on);

protected:
    void paintSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    // Draws one section; the header's own drawing unless a subclass adds to it.
    virtual void drawSection(QPainter* painter, const QRect& rect, int logicalIndex) const;
    // Bits of what a subclass's drawSection shows of `logicalIndex` beyond its style option.
    virtual quint32 sectionExtras(int logicalIndex) const;
    bool event(QEvent* event) override;

    // Everything a section's look is drawn from.
    struct Look {
        QString text;
        QFont font;
        QSize size;
        qint64 palette = 0;
        const QStyle* style = nullptr;
        qreal ratio = 1;
        int section = 0;
        quint32 state = 0;
        quint32 alignment = 0;
        quint32 extras = 0;
        quint8 position = 0;
        quint8 selectedPosition = 0;
        quint8 sortIndicator = 0;
        quint8 orientation = 0;
        quint8 direction = 0;
        quint8 elide = 0;
        bool dragTarget = false;
        bool operator==(const Look& other) const;
    };
    friend size_t qHash(const Look& look, size_t seed);

private:
    bool isKeepable(int logicalIndex, const QStyleOptionHeaderV2& option) const;
    Look lookOf(const QPainter* painter, const QStyleOptionHeaderV2& option, int logicalIndex) const;
    QPixmap drawLook(const QPainter* painter, const QRect& rect, int logicalIndex) const;

    bool m_keeping = true;
    mutable KeptLooks<Look> m_looks;
};

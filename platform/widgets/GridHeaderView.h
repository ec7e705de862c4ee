#pragma once

#include "CachedHeaderView.h"

#include <QSet>

// The grid's column header: a tick box in the tick column's section (drawn from the column's
// toggle state), a small filter button in the sections that may be filtered, and a context
// menu request for the column chooser. Clicking a filter button neither sorts nor toggles.
// Each section's look, with its tick box or filter button, is drawn once and copied.
class GridHeaderView : public CachedHeaderView {
    Q_OBJECT
public:
    explicit GridHeaderView(QWidget* parent = nullptr);

    void setTickSection(int section) { m_tickSection = section; }
    void setTickState(bool ticked);
    void setFilterable(int section, bool on);
    bool isFilterable(int section) const { return m_filterable.contains(section); }
    void setFilterActive(int section, bool active);
    QRect filterButtonRect(int section) const;
    QSize sizeHint() const override;

signals:
    void filterButtonClicked(int section);

protected:
    void drawSection(QPainter* painter, const QRect& rect, int logicalIndex) const override;
    quint32 sectionExtras(int logicalIndex) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QRect buttonRectIn(const QRect& sectionRect) const;

    int m_tickSection = -1;
    bool m_ticked = false;
    QSet<int> m_filterable;
    QSet<int> m_filterActive;
    int m_pressedFilter = -1;
};

#pragma once

class QColor;
class QPainter;
class QRegion;
class QTableView;

// The grid lines of a table view, each filled as a rectangle one pixel wide: the pixels Qt's own
// solid grid gives, where Qt strokes every line pixel by pixel, which costs as much as drawing
// all the cells of a screen.
class GridLines {
public:
    // Paints the lines of `view` that fall in `region` of its viewport, in `colour`.
    static void paint(const QTableView& view, QPainter& painter, const QRegion& region,
                      const QColor& colour);
};

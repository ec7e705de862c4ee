#pragma once

#include <QObject>
#include <QPointer>

class QAbstractScrollArea;
class QPainter;
class QWidget;

// Lets a scroll area's viewport tell Qt that it paints every one of its pixels, so that an
// update of the viewport (a new load of a grid, another document in a preview) no longer paints
// the widgets beneath it again: the window, the splitters, the tab pages, the frames. A style
// sheet that gives the view a background makes Qt's style-sheet style turn the viewport's own
// fill off and draw that background on the area behind it, which leaves the viewport
// see-through in Qt's eyes.
//
// The viewport is made opaque only while what Qt draws behind its content (the area's
// background, then the viewport's own) covers all of it with one opaque colour; it then draws
// that background itself, first in its paint event, and scrolling may move its pixels as they
// are. A transparent or see-through view background, a gradient or a picture keeps the viewport
// painted as Qt paints it. Changes of style, palette, size and of the states a style sheet may
// draw differently (focus, hover, enabled, active window) decide again. Deleting the helper
// leaves the viewport as Qt paints it. The helper follows the viewport the area has when it is
// made; a viewport that declares itself opaque already is left alone.
class OpaqueViewport : public QObject {
    Q_OBJECT
public:
    explicit OpaqueViewport(QAbstractScrollArea* area);
    ~OpaqueViewport() override;

    // Whether the viewport paints its background itself now.
    bool isOpaque() const { return m_opaque; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void decide();
    bool backgroundIsOneOpaqueColour() const;
    void paintBackground(QPainter& painter) const;

    QPointer<QAbstractScrollArea> m_area;
    QPointer<QWidget> m_viewport;
    bool m_opaque = false;
    bool m_declaredElsewhere = false;
};

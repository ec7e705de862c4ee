#pragma once

#include "PageSetup.h"

#include <QAbstractScrollArea>
#include <QBasicTimer>
#include <QTextCursor>

class QTextDocument;

// A document on paper sheets, as a word processor shows it: the pages one below the other at a
// zoom, each with its margins drawn as a rectangle, and a text cursor to retouch the text. Zoom
// changes only on request: the mouse wheel scrolls. The special-character marks it can show
// belong to the screen alone; printing and the file writers never see them (PagePrinter prints
// a clone without them).
class PagedTextView : public QAbstractScrollArea {
    Q_OBJECT
public:
    explicit PagedTextView(QWidget* parent = nullptr);

    QTextDocument* document() const { return m_doc; }
    void setDocument(QTextDocument* doc); // not owned; the view's own one when null

    const PageSetup& pageSetup() const { return m_page; }
    void setPageSetup(const PageSetup& page);

    qreal zoom() const { return m_zoom; }
    void setZoom(qreal zoom);
    bool marginsShown() const { return m_marginsShown; }
    void setMarginsShown(bool on);
    bool specialCharactersShown() const { return m_specialShown; }
    void setSpecialCharactersShown(bool on);
    bool isReadOnly() const { return m_readOnly; }
    void setReadOnly(bool on) { m_readOnly = on; }

    QTextCursor textCursor() const { return m_cursor; }
    void setTextCursor(const QTextCursor& cursor);

    int pageCount() const;
    // Where page `page` (from 0) is drawn in viewport coordinates.
    QRectF pageRect(int page) const;
    // The page under a viewport point, or the nearest one.
    int pageAt(const QPointF& viewportPoint) const;
    // A document point for a viewport point, and back.
    QPointF toDocument(const QPointF& viewportPoint) const;
    QPointF toViewport(const QPointF& documentPoint) const;
    // The page the text cursor is on.
    int cursorPage() const;
    QRectF cursorRectDoc() const;

    static constexpr qreal kDefaultZoom = 1.2;
    static constexpr int kPageGap = 16;

public slots:
    void copy();
    void cut();
    void paste();
    void selectAll();
    void undo();
    void redo();

signals:
    void cursorPositionChanged();
    void layoutChanged(); // pages, zoom or scrolling changed: rulers follow
    void pageSetupChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void scrollContentsBy(int dx, int dy) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    QVariant inputMethodQuery(Qt::InputMethodQuery query) const override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void timerEvent(QTimerEvent* event) override;

private:
    void updateScrollBars();
    void drawPage(QPainter& painter, int page, const QRect& dirty);
    int positionAt(const QPointF& viewportPoint) const;
    bool moveCursor(QKeyEvent* event);
    void cursorMoved();
    void ensureCursorVisible();
    qreal contentLeft() const;

    QTextDocument* m_doc = nullptr;
    QTextDocument* m_own = nullptr;
    PageSetup m_page;
    QTextCursor m_cursor;
    qreal m_zoom = kDefaultZoom;
    bool m_marginsShown = true;
    bool m_specialShown = false;
    bool m_readOnly = false;
    bool m_cursorOn = true;
    QBasicTimer m_blink;
};

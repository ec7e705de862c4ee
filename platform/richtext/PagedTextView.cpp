#include "PagedTextView.h"

#include <QAbstractTextDocumentLayout>
#include <QApplication>
#include <QClipboard>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QMimeData>
#include <QPainter>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextDocumentFragment>
#include <QTextLayout>

PagedTextView::PagedTextView(QWidget* parent) : QAbstractScrollArea(parent) {
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_InputMethodEnabled);
    viewport()->setCursor(Qt::IBeamCursor);
    viewport()->setAutoFillBackground(false);
    // Falls back to the view's own document, so m_doc is set before other methods use it.
    setDocument(nullptr);
}

void PagedTextView::setDocument(QTextDocument* doc) {
    // Without this the former document's layout would go on updating the scroll bars and
    // repainting this view.
    if (m_doc)
        disconnect(m_doc->documentLayout(), nullptr, this, nullptr);
    if (!doc) {
        // Created on first need and reused afterwards, so a later null brings back the same
        // document with its content.
        if (!m_own)
            m_own = new QTextDocument(this);
        doc = m_own;
    }
    m_doc = doc;
    // Reads the document's own set-up before applying it. A document that has none gets the
    // default page and becomes paged by this step.
    m_page = PageSetup::of(m_doc);
    m_page.applyTo(m_doc);
    // The old cursor belongs to the former document and can't edit this one.
    m_cursor = QTextCursor(m_doc);
    connect(m_doc->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateScrollBars(); });
    connect(m_doc->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            [this] { viewport()->update(); });
    // The setting is the view's but lives in the document's text option, so a new document has to
    // be given it.
    setSpecialCharactersShown(m_specialShown);
    updateScrollBars();
    viewport()->update();
}

void PagedTextView::setPageSetup(const PageSetup& page) {
    m_page = page;
    m_page.applyTo(m_doc);
    updateScrollBars();
    viewport()->update();
    emit pageSetupChanged();
    emit layoutChanged();
}

void PagedTextView::setZoom(qreal zoom) {
    // The lower bound also keeps the divisions by m_zoom defined: a request for 0 becomes 0.1, one
    // for 20 becomes 8.
    m_zoom = qBound(0.1, zoom, 8.0);
    updateScrollBars();
    viewport()->update();
    emit layoutChanged();
}

void PagedTextView::setMarginsShown(bool on) {
    m_marginsShown = on;
    viewport()->update();
}

void PagedTextView::setSpecialCharactersShown(bool on) {
    m_specialShown = on;
    QTextOption option = m_doc->defaultTextOption();
    QTextOption::Flags flags = option.flags() & ~QTextOption::ShowLineAndParagraphSeparators;
    if (on)
        flags |= QTextOption::ShowLineAndParagraphSeparators;
    // Setting the default option lays the whole document out again, so it is skipped when the flag
    // already has the wanted value.
    if (flags != option.flags()) {
        option.setFlags(flags);
        m_doc->setDefaultTextOption(option);
    }
    viewport()->update();
}

void PagedTextView::setTextCursor(const QTextCursor& cursor) {
    // Positions of another document mean nothing here, so such a cursor is ignored.
    if (cursor.document() != m_doc)
        return;
    m_cursor = cursor;
    cursorMoved();
}

int PagedTextView::pageCount() const {
    return qMax(1, m_doc->pageCount());
}

qreal PagedTextView::contentLeft() const {
    const qreal width = m_page.paperDoc().width() * m_zoom;
    // Centres the sheet but keeps a gap at its left: paper 800 wide in a viewport of 1000 starts
    // at 100. In a narrower viewport the gap is the start, and the scroll bar shifts it.
    return qMax<qreal>(kPageGap, (viewport()->width() - width) / 2) -
           horizontalScrollBar()->value();
}

QRectF PagedTextView::pageRect(int page) const {
    const QSizeF paper = m_page.paperDoc() * m_zoom;
    const qreal top = kPageGap + page * (paper.height() + kPageGap) - verticalScrollBar()->value();
    return QRectF(QPointF(contentLeft(), top), paper);
}

int PagedTextView::pageAt(const QPointF& viewportPoint) const {
    const qreal step = m_page.paperDoc().height() * m_zoom + kPageGap;
    // Taking off half a gap puts the border between two pages in the middle of the gap, so a point
    // there belongs to the nearer sheet.
    const qreal y = viewportPoint.y() + verticalScrollBar()->value() - kPageGap / 2.0;
    return qBound(0, int(y / step), pageCount() - 1);
}

QPointF PagedTextView::toDocument(const QPointF& viewportPoint) const {
    const int page = pageAt(viewportPoint);
    const QRectF r = pageRect(page);
    const qreal pageHeight = m_page.paperDoc().height();
    // Kept within the sheet, so a point in the gap below a page is not taken for the top of the
    // next one.
    const qreal y = qBound<qreal>(0, (viewportPoint.y() - r.top()) / m_zoom, pageHeight - 1);
    return {(viewportPoint.x() - r.left()) / m_zoom, y + page * pageHeight};
}

QPointF PagedTextView::toViewport(const QPointF& documentPoint) const {
    const qreal pageHeight = m_page.paperDoc().height();
    // On A4 a page is about 1122.5 units high, so y = 1200 falls on page 1, some 77.5 below its
    // top.
    const int page = qMax(0, int(documentPoint.y() / pageHeight));
    const QRectF r = pageRect(page);
    return {r.left() + documentPoint.x() * m_zoom,
            r.top() + (documentPoint.y() - page * pageHeight) * m_zoom};
}

QRectF PagedTextView::cursorRectDoc() const {
    const QTextBlock block = m_cursor.block();
    const QTextLayout* layout = block.layout();
    const QRectF blockRect = m_doc->documentLayout()->blockBoundingRect(block);
    // A block without laid out lines still gets a caret: a nominal one, 16 units high, at the
    // block's corner.
    if (!layout || layout->lineCount() == 0)
        return QRectF(blockRect.topLeft(), QSizeF(1, 16));
    const int at = m_cursor.position() - block.position();
    // When no line claims the position, the block's last line is used.
    const QTextLine line = layout->lineForTextPosition(at).isValid()
                               ? layout->lineForTextPosition(at)
                               : layout->lineAt(layout->lineCount() - 1);
    return QRectF(blockRect.left() + line.cursorToX(at), blockRect.top() + line.y(), 1,
                  line.height());
}

int PagedTextView::cursorPage() const {
    // The middle of the caret decides the page, so a line that merely touches a page border counts
    // for the side its centre is on.
    return qBound(0, int(cursorRectDoc().center().y() / m_page.paperDoc().height()),
                  pageCount() - 1);
}

void PagedTextView::updateScrollBars() {
    const QSizeF paper = m_page.paperDoc() * m_zoom;
    const int width = int(paper.width()) + 2 * kPageGap;
    // One gap above the first sheet and one below each: two pages take two paper heights and three
    // gaps.
    const int height = int(pageCount() * (paper.height() + kPageGap)) + kPageGap;
    // The range is what does not fit into the viewport, so it is 0 when the sheets fit.
    horizontalScrollBar()->setRange(0, qMax(0, width - viewport()->width()));
    horizontalScrollBar()->setPageStep(viewport()->width());
    verticalScrollBar()->setRange(0, qMax(0, height - viewport()->height()));
    verticalScrollBar()->setPageStep(viewport()->height());
    verticalScrollBar()->setSingleStep(40);
    emit layoutChanged();
}

void PagedTextView::paintEvent(QPaintEvent* event) {
    QPainter painter(viewport());
    painter.fillRect(event->rect(), QColor(0x80, 0x80, 0x80));
    for (int page = 0; page < pageCount(); ++page) {
        const QRectF r = pageRect(page);
        if (r.bottom() < event->rect().top())
            continue;
        // Pages run downwards in order, so the first one below the exposed area ends the loop.
        if (r.top() > event->rect().bottom())
            break;
        drawPage(painter, page, event->rect());
    }
}

void PagedTextView::drawPage(QPainter& painter, int page, const QRect&) {
    const QRectF r = pageRect(page);
    painter.fillRect(r.translated(3, 3), QColor(0x50, 0x50, 0x50));
    painter.fillRect(r, Qt::white);
    if (m_marginsShown) {
        const QMarginsF m(PageSetup::mmToDoc(m_page.marginsMm.left()) * m_zoom,
                          PageSetup::mmToDoc(m_page.marginsMm.top()) * m_zoom,
                          PageSetup::mmToDoc(m_page.marginsMm.right()) * m_zoom,
                          PageSetup::mmToDoc(m_page.marginsMm.bottom()) * m_zoom);
        painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DotLine));
        painter.drawRect(r.marginsRemoved(m));
    }
    const QSizeF paper = m_page.paperDoc();
    painter.save();
    painter.translate(r.topLeft());
    painter.scale(m_zoom, m_zoom);
    // Set before the shift below, so it is in the sheet's coordinates; context.clip names the same
    // area in those of the document strip.
    painter.setClipRect(QRectF(QPointF(0, 0), paper));
    painter.translate(0, -page * paper.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, page * paper.height(), paper.width(), paper.height());
    context.palette = palette();
    // The sheet is painted white whatever the colour theme, so default text must not follow a
    // light palette colour.
    context.palette.setColor(QPalette::Text, Qt::black);
    // A position of -1 draws no caret: without focus, in the dark half of the blink, or in a
    // read-only view.
    context.cursorPosition = hasFocus() && m_cursorOn && !m_readOnly ? m_cursor.position() : -1;
    if (m_cursor.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = m_cursor;
        selection.format.setBackground(palette().highlight());
        selection.format.setForeground(palette().highlightedText());
        context.selections << selection;
    }
    m_doc->documentLayout()->draw(&painter, context);
    painter.restore();
}

void PagedTextView::resizeEvent(QResizeEvent* event) {
    QAbstractScrollArea::resizeEvent(event);
    updateScrollBars();
}

void PagedTextView::scrollContentsBy(int, int) {
    viewport()->update();
    emit layoutChanged();
}

void PagedTextView::wheelEvent(QWheelEvent* event) {
    // Zooming by wheel is off: Ctrl with the wheel scrolls like the wheel alone.
    if (event->modifiers() & Qt::ControlModifier) {
        // A positive delta means the wheel turned away from the user, so it is subtracted to
        // scroll up; a usual notch of 120 moves 120 pixels.
        verticalScrollBar()->setValue(verticalScrollBar()->value() - event->angleDelta().y());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

int PagedTextView::positionAt(const QPointF& viewportPoint) const {
    const int at = m_doc->documentLayout()->hitTest(toDocument(viewportPoint), Qt::FuzzyHit);
    // characterCount includes the final paragraph separator, so one less is the last position a
    // cursor can take.
    return at < 0 ? m_doc->characterCount() - 1 : at;
}

// Returns true for each navigation key, even when the cursor is already at the end and stays put,
// so such keys go no further in keyPressEvent. Ctrl changes the step of Left, Right, Home and End
// but not of Up and Down.
bool PagedTextView::moveCursor(QKeyEvent* event) {
    const bool word = event->modifiers() & Qt::ControlModifier;
    QTextCursor::MoveOperation op = QTextCursor::NoMove;
    switch (event->key()) {
    case Qt::Key_Left:
        op = word ? QTextCursor::PreviousWord : QTextCursor::Left;
        break;
    case Qt::Key_Right:
        op = word ? QTextCursor::NextWord : QTextCursor::Right;
        break;
    case Qt::Key_Up:
        op = QTextCursor::Up;
        break;
    case Qt::Key_Down:
        op = QTextCursor::Down;
        break;
    case Qt::Key_Home:
        op = word ? QTextCursor::Start : QTextCursor::StartOfLine;
        break;
    case Qt::Key_End:
        op = word ? QTextCursor::End : QTextCursor::EndOfLine;
        break;
    default:
        return false;
    }
    const auto mode = event->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                              : QTextCursor::MoveAnchor;
    m_cursor.movePosition(op, mode);
    return true;
}

void PagedTextView::keyPressEvent(QKeyEvent* event) {
    // The order matters: selecting, copying and moving come before the read-only test, so they
    // work in a read-only view too, while what follows it edits.
    if (event->matches(QKeySequence::SelectAll))
        return selectAll();
    if (event->matches(QKeySequence::Copy))
        return copy();
    if (moveCursor(event)) {
        cursorMoved();
        return;
    }
    if (m_readOnly) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
    // Standard shortcuts are matched before single keys; otherwise Shift+Delete, which is Cut on
    // Windows, would be taken for a plain Delete.
    if (event->matches(QKeySequence::Cut))
        return cut();
    if (event->matches(QKeySequence::Paste))
        return paste();
    if (event->matches(QKeySequence::Undo))
        return undo();
    if (event->matches(QKeySequence::Redo))
        return redo();
    switch (event->key()) {
    case Qt::Key_Backspace:
        m_cursor.deletePreviousChar();
        break;
    case Qt::Key_Delete:
        m_cursor.deleteChar();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Shift+Enter breaks the line within the paragraph, which keeps one block format; Enter
        // alone starts a new block.
        if (event->modifiers() & Qt::ShiftModifier)
            m_cursor.insertText(QString(QChar::LineSeparator));
        else
            m_cursor.insertBlock();
        break;
    case Qt::Key_Tab:
        m_cursor.insertText(QStringLiteral("\t"));
        break;
    default: {
        const QString text = event->text();
        // Keys without printable text, and those held with Ctrl or Alt, go to the base class
        // instead of into the document.
        if (text.isEmpty() || !text.at(0).isPrint() ||
            (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        m_cursor.insertText(text);
    }
    }
    cursorMoved();
}

void PagedTextView::inputMethodEvent(QInputMethodEvent* event) {
    // Text composed with an input method, such as Chinese, arrives here as a commit string and not
    // through keyPressEvent.
    if (!m_readOnly && !event->commitString().isEmpty()) {
        m_cursor.insertText(event->commitString());
        cursorMoved();
    }
    event->accept();
}

QVariant PagedTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return !m_readOnly;
    case Qt::ImCursorRectangle: {
        const QRectF r = cursorRectDoc();
        // Input methods place their candidate window by this rectangle, so document units are
        // turned into zoomed viewport pixels.
        return QRectF(toViewport(r.topLeft()), r.size() * m_zoom).toRect();
    }
    case Qt::ImCursorPosition:
        // Counted within the block, to match the surrounding text below, which is the block's text
        // as well.
        return m_cursor.positionInBlock();
    case Qt::ImSurroundingText:
        return m_cursor.block().text();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void PagedTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const auto mode = event->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                              : QTextCursor::MoveAnchor;
    m_cursor.setPosition(positionAt(event->position()), mode);
    cursorMoved();
}

void PagedTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    // Keeps the anchor the press has set, so the selection grows or shrinks with the pointer.
    m_cursor.setPosition(positionAt(event->position()), QTextCursor::KeepAnchor);
    cursorMoved();
}

void PagedTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    m_cursor.setPosition(positionAt(event->position()));
    m_cursor.select(QTextCursor::WordUnderCursor);
    cursorMoved();
}

void PagedTextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    // The flash time covers a full cycle of on and off, so half of it is the interval: 1000 ms
    // toggles the caret every 500. A result of 0 or less gives 500 too.
    m_blink.start(QApplication::cursorFlashTime() / 2 > 0 ? QApplication::cursorFlashTime() / 2
                                                          : 500,
                 this);
    viewport()->update();
}

void PagedTextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    m_blink.stop();
    viewport()->update();
}

void PagedTextView::timerEvent(QTimerEvent* event) {
    // Other timers of this object belong to the base class.
    if (event->timerId() != m_blink.timerId())
        return QAbstractScrollArea::timerEvent(event);
    m_cursorOn = !m_cursorOn;
    viewport()->update();
}

void PagedTextView::cursorMoved() {
    // Starts from the visible half of the blink, so the caret can be seen straight after each move
    // or keystroke.
    m_cursorOn = true;
    ensureCursorVisible();
    viewport()->update();
    emit cursorPositionChanged();
}

void PagedTextView::ensureCursorVisible() {
    // A view not yet shown has no size to keep the cursor in; it opens at the first page.
    if (!isVisible())
        return;
    const QRectF r = cursorRectDoc();
    // In viewport coordinates a caret above the visible part has a negative y: at -30 the view
    // scrolls up by 30 plus a gap. Only the vertical bar is moved.
    const QPointF top = toViewport(r.topLeft());
    const qreal bottom = top.y() + r.height() * m_zoom;
    QScrollBar* bar = verticalScrollBar();
    if (top.y() < 0)
        bar->setValue(bar->value() + int(top.y()) - kPageGap);
    else if (bottom > viewport()->height())
        bar->setValue(bar->value() + int(bottom - viewport()->height()) + kPageGap);
}

void PagedTextView::copy() {
    if (!m_cursor.hasSelection())
        return;
    auto* mime = new QMimeData;
    // Both forms are offered, so that a target without rich text can take the plain one.
    const QTextDocumentFragment fragment = m_cursor.selection();
    mime->setHtml(fragment.toHtml());
    mime->setText(fragment.toPlainText());
    // The clipboard takes ownership of the data, so it is not deleted here.
    QApplication::clipboard()->setMimeData(mime);
}

void PagedTextView::cut() {
    if (m_readOnly || !m_cursor.hasSelection())
        return;
    // Copies first, since removing the text leaves no selection to copy.
    copy();
    m_cursor.removeSelectedText();
    cursorMoved();
}

void PagedTextView::paste() {
    if (m_readOnly)
        return;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return;
    // HTML is preferred because it keeps the formatting; the plain text is the fallback. Either
    // one replaces the current selection.
    if (mime->hasHtml())
        m_cursor.insertFragment(QTextDocumentFragment::fromHtml(mime->html(), m_doc));
    else if (mime->hasText())
        m_cursor.insertText(mime->text());
    cursorMoved();
}

void PagedTextView::selectAll() {
    m_cursor.select(QTextCursor::Document);
    cursorMoved();
}

void PagedTextView::undo() {
    // Passing the cursor lets Qt move it to the place of the undone edit, which cursorMoved then
    // scrolls into view.
    m_doc->undo(&m_cursor);
    cursorMoved();
}

void PagedTextView::redo() {
    m_doc->redo(&m_cursor);
    cursorMoved();
}

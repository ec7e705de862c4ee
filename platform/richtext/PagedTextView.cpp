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
    setDocument(nullptr);
}

void PagedTextView::setDocument(QTextDocument* doc) {
    if (doc_)
        disconnect(doc_->documentLayout(), nullptr, this, nullptr);
    if (!doc) {
        if (!own_)
            own_ = new QTextDocument(this);
        doc = own_;
    }
    doc_ = doc;
    page_ = PageSetup::of(doc_);
    page_.applyTo(doc_);
    cursor_ = QTextCursor(doc_);
    connect(doc_->documentLayout(), &QAbstractTextDocumentLayout::documentSizeChanged, this,
            [this] { updateScrollBars(); });
    connect(doc_->documentLayout(), &QAbstractTextDocumentLayout::update, this,
            [this] { viewport()->update(); });
    setSpecialCharactersShown(specialShown_);
    updateScrollBars();
    viewport()->update();
}

void PagedTextView::setPageSetup(const PageSetup& page) {
    page_ = page;
    page_.applyTo(doc_);
    updateScrollBars();
    viewport()->update();
    emit pageSetupChanged();
    emit layoutChanged();
}

void PagedTextView::setZoom(qreal zoom) {
    zoom_ = qBound(0.1, zoom, 8.0);
    updateScrollBars();
    viewport()->update();
    emit layoutChanged();
}

void PagedTextView::setMarginsShown(bool on) {
    marginsShown_ = on;
    viewport()->update();
}

void PagedTextView::setSpecialCharactersShown(bool on) {
    specialShown_ = on;
    QTextOption option = doc_->defaultTextOption();
    QTextOption::Flags flags = option.flags() & ~QTextOption::ShowLineAndParagraphSeparators;
    if (on)
        flags |= QTextOption::ShowLineAndParagraphSeparators;
    if (flags != option.flags()) {
        option.setFlags(flags);
        doc_->setDefaultTextOption(option);
    }
    viewport()->update();
}

void PagedTextView::setTextCursor(const QTextCursor& cursor) {
    if (cursor.document() != doc_)
        return;
    cursor_ = cursor;
    cursorMoved();
}

int PagedTextView::pageCount() const {
    return qMax(1, doc_->pageCount());
}

qreal PagedTextView::contentLeft() const {
    const qreal width = page_.paperDoc().width() * zoom_;
    return qMax<qreal>(PageGap, (viewport()->width() - width) / 2) - horizontalScrollBar()->value();
}

QRectF PagedTextView::pageRect(int page) const {
    const QSizeF paper = page_.paperDoc() * zoom_;
    const qreal top = PageGap + page * (paper.height() + PageGap) - verticalScrollBar()->value();
    return QRectF(QPointF(contentLeft(), top), paper);
}

int PagedTextView::pageAt(const QPointF& viewportPoint) const {
    const qreal step = page_.paperDoc().height() * zoom_ + PageGap;
    const qreal y = viewportPoint.y() + verticalScrollBar()->value() - PageGap / 2.0;
    return qBound(0, int(y / step), pageCount() - 1);
}

QPointF PagedTextView::toDocument(const QPointF& viewportPoint) const {
    const int page = pageAt(viewportPoint);
    const QRectF r = pageRect(page);
    const qreal pageHeight = page_.paperDoc().height();
    const qreal y = qBound<qreal>(0, (viewportPoint.y() - r.top()) / zoom_, pageHeight - 1);
    return {(viewportPoint.x() - r.left()) / zoom_, y + page * pageHeight};
}

QPointF PagedTextView::toViewport(const QPointF& documentPoint) const {
    const qreal pageHeight = page_.paperDoc().height();
    const int page = qMax(0, int(documentPoint.y() / pageHeight));
    const QRectF r = pageRect(page);
    return {r.left() + documentPoint.x() * zoom_,
            r.top() + (documentPoint.y() - page * pageHeight) * zoom_};
}

QRectF PagedTextView::cursorRectDoc() const {
    const QTextBlock block = cursor_.block();
    const QTextLayout* layout = block.layout();
    const QRectF blockRect = doc_->documentLayout()->blockBoundingRect(block);
    if (!layout || layout->lineCount() == 0)
        return QRectF(blockRect.topLeft(), QSizeF(1, 16));
    const int at = cursor_.position() - block.position();
    const QTextLine line = layout->lineForTextPosition(at).isValid()
                               ? layout->lineForTextPosition(at)
                               : layout->lineAt(layout->lineCount() - 1);
    return QRectF(blockRect.left() + line.cursorToX(at), blockRect.top() + line.y(), 1,
                  line.height());
}

int PagedTextView::cursorPage() const {
    return qBound(0, int(cursorRectDoc().center().y() / page_.paperDoc().height()),
                  pageCount() - 1);
}

void PagedTextView::updateScrollBars() {
    const QSizeF paper = page_.paperDoc() * zoom_;
    const int width = int(paper.width()) + 2 * PageGap;
    const int height = int(pageCount() * (paper.height() + PageGap)) + PageGap;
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
        if (r.top() > event->rect().bottom())
            break;
        drawPage(painter, page, event->rect());
    }
}

void PagedTextView::drawPage(QPainter& painter, int page, const QRect&) {
    const QRectF r = pageRect(page);
    painter.fillRect(r.translated(3, 3), QColor(0x50, 0x50, 0x50));
    painter.fillRect(r, Qt::white);
    if (marginsShown_) {
        const QMarginsF m(PageSetup::mmToDoc(page_.marginsMm.left()) * zoom_,
                          PageSetup::mmToDoc(page_.marginsMm.top()) * zoom_,
                          PageSetup::mmToDoc(page_.marginsMm.right()) * zoom_,
                          PageSetup::mmToDoc(page_.marginsMm.bottom()) * zoom_);
        painter.setPen(QPen(QColor(0xb0, 0xb0, 0xb0), 1, Qt::DotLine));
        painter.drawRect(r.marginsRemoved(m));
    }
    const QSizeF paper = page_.paperDoc();
    painter.save();
    painter.translate(r.topLeft());
    painter.scale(zoom_, zoom_);
    painter.setClipRect(QRectF(QPointF(0, 0), paper));
    painter.translate(0, -page * paper.height());
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = QRectF(0, page * paper.height(), paper.width(), paper.height());
    context.palette = palette();
    context.palette.setColor(QPalette::Text, Qt::black);
    context.cursorPosition = hasFocus() && cursorOn_ && !readOnly_ ? cursor_.position() : -1;
    if (cursor_.hasSelection()) {
        QAbstractTextDocumentLayout::Selection selection;
        selection.cursor = cursor_;
        selection.format.setBackground(palette().highlight());
        selection.format.setForeground(palette().highlightedText());
        context.selections << selection;
    }
    doc_->documentLayout()->draw(&painter, context);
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
        verticalScrollBar()->setValue(verticalScrollBar()->value() - event->angleDelta().y());
        event->accept();
        return;
    }
    QAbstractScrollArea::wheelEvent(event);
}

int PagedTextView::positionAt(const QPointF& viewportPoint) const {
    const int at = doc_->documentLayout()->hitTest(toDocument(viewportPoint), Qt::FuzzyHit);
    return at < 0 ? doc_->characterCount() - 1 : at;
}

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
    cursor_.movePosition(op, mode);
    return true;
}

void PagedTextView::keyPressEvent(QKeyEvent* event) {
    if (event->matches(QKeySequence::SelectAll))
        return selectAll();
    if (event->matches(QKeySequence::Copy))
        return copy();
    if (moveCursor(event)) {
        cursorMoved();
        return;
    }
    if (readOnly_) {
        QAbstractScrollArea::keyPressEvent(event);
        return;
    }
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
        cursor_.deletePreviousChar();
        break;
    case Qt::Key_Delete:
        cursor_.deleteChar();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        if (event->modifiers() & Qt::ShiftModifier)
            cursor_.insertText(QString(QChar::LineSeparator));
        else
            cursor_.insertBlock();
        break;
    case Qt::Key_Tab:
        cursor_.insertText(QStringLiteral("\t"));
        break;
    default: {
        const QString text = event->text();
        if (text.isEmpty() || !text.at(0).isPrint() ||
            (event->modifiers() & (Qt::ControlModifier | Qt::AltModifier))) {
            QAbstractScrollArea::keyPressEvent(event);
            return;
        }
        cursor_.insertText(text);
    }
    }
    cursorMoved();
}

void PagedTextView::inputMethodEvent(QInputMethodEvent* event) {
    if (!readOnly_ && !event->commitString().isEmpty()) {
        cursor_.insertText(event->commitString());
        cursorMoved();
    }
    event->accept();
}

QVariant PagedTextView::inputMethodQuery(Qt::InputMethodQuery query) const {
    switch (query) {
    case Qt::ImEnabled:
        return !readOnly_;
    case Qt::ImCursorRectangle: {
        const QRectF r = cursorRectDoc();
        return QRectF(toViewport(r.topLeft()), r.size() * zoom_).toRect();
    }
    case Qt::ImCursorPosition:
        return cursor_.positionInBlock();
    case Qt::ImSurroundingText:
        return cursor_.block().text();
    default:
        return QAbstractScrollArea::inputMethodQuery(query);
    }
}

void PagedTextView::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton)
        return QAbstractScrollArea::mousePressEvent(event);
    const auto mode = event->modifiers() & Qt::ShiftModifier ? QTextCursor::KeepAnchor
                                                              : QTextCursor::MoveAnchor;
    cursor_.setPosition(positionAt(event->position()), mode);
    cursorMoved();
}

void PagedTextView::mouseMoveEvent(QMouseEvent* event) {
    if (!(event->buttons() & Qt::LeftButton))
        return;
    cursor_.setPosition(positionAt(event->position()), QTextCursor::KeepAnchor);
    cursorMoved();
}

void PagedTextView::mouseDoubleClickEvent(QMouseEvent* event) {
    cursor_.setPosition(positionAt(event->position()));
    cursor_.select(QTextCursor::WordUnderCursor);
    cursorMoved();
}

void PagedTextView::focusInEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusInEvent(event);
    blink_.start(QApplication::cursorFlashTime() / 2 > 0 ? QApplication::cursorFlashTime() / 2
                                                          : 500,
                 this);
    viewport()->update();
}

void PagedTextView::focusOutEvent(QFocusEvent* event) {
    QAbstractScrollArea::focusOutEvent(event);
    blink_.stop();
    viewport()->update();
}

void PagedTextView::timerEvent(QTimerEvent* event) {
    if (event->timerId() != blink_.timerId())
        return QAbstractScrollArea::timerEvent(event);
    cursorOn_ = !cursorOn_;
    viewport()->update();
}

void PagedTextView::cursorMoved() {
    cursorOn_ = true;
    ensureCursorVisible();
    viewport()->update();
    emit cursorPositionChanged();
}

void PagedTextView::ensureCursorVisible() {
    // A view not yet shown has no size to keep the cursor in; it opens at the first page.
    if (!isVisible())
        return;
    const QRectF r = cursorRectDoc();
    const QPointF top = toViewport(r.topLeft());
    const qreal bottom = top.y() + r.height() * zoom_;
    QScrollBar* bar = verticalScrollBar();
    if (top.y() < 0)
        bar->setValue(bar->value() + int(top.y()) - PageGap);
    else if (bottom > viewport()->height())
        bar->setValue(bar->value() + int(bottom - viewport()->height()) + PageGap);
}

void PagedTextView::copy() {
    if (!cursor_.hasSelection())
        return;
    auto* mime = new QMimeData;
    const QTextDocumentFragment fragment = cursor_.selection();
    mime->setHtml(fragment.toHtml());
    mime->setText(fragment.toPlainText());
    QApplication::clipboard()->setMimeData(mime);
}

void PagedTextView::cut() {
    if (readOnly_ || !cursor_.hasSelection())
        return;
    copy();
    cursor_.removeSelectedText();
    cursorMoved();
}

void PagedTextView::paste() {
    if (readOnly_)
        return;
    const QMimeData* mime = QApplication::clipboard()->mimeData();
    if (!mime)
        return;
    if (mime->hasHtml())
        cursor_.insertFragment(QTextDocumentFragment::fromHtml(mime->html(), doc_));
    else if (mime->hasText())
        cursor_.insertText(mime->text());
    cursorMoved();
}

void PagedTextView::selectAll() {
    cursor_.select(QTextCursor::Document);
    cursorMoved();
}

void PagedTextView::undo() {
    doc_->undo(&cursor_);
    cursorMoved();
}

void PagedTextView::redo() {
    doc_->redo(&cursor_);
    cursorMoved();
}

/*
 * Shows a Word document in a text edit, with list labels painted beside the text. Open sends a
 * file either straight to DocxReader or first through DocConverter, and both ways fill the
 * widget's existing document. The list labels are not part of that text: they are block
 * properties, drawn by paintEvent in the margin on each repaint.
 */
#include "OfficeViewer.h"

#include "DocConverter.h"
#include "DocxReader.h"
#include "OfficeFormat.h"

#include <QAbstractTextDocumentLayout>
#include <QFileInfo>
#include <QPainter>
#include <QScrollBar>
#include <QTemporaryDir>
#include <QTextBlock>

OfficeViewer::OfficeViewer(QWidget* parent)
    : QTextEdit(parent), m_model(document()), m_converter(std::make_unique<DocConverter>()) {
    setObjectName(QStringLiteral("oViewer"));
    setAcceptRichText(false);
    setLineWrapMode(QTextEdit::WidgetWidth);
}

OfficeViewer::~OfficeViewer() = default;

bool OfficeViewer::Open(const QString& fileName, QString* error, bool converted) {
    // Reset before anything can fail, so a failed Open does not leave the previous file's name or
    // notes behind.
    m_open = false;
    m_fileName.clear();
    m_notes.clear();
    const bool isDoc = converted ||
                       QFileInfo(fileName).suffix().compare(QLatin1String("doc"), Qt::CaseInsensitive) == 0;
    // Starts as true and is passed to the reader, which must clear it for a real package: if it
    // were still true after a successful read, the file would be converted as well.
    bool notPackage = true;
    if (!isDoc && !DocxReader::read(fileName, document(), error, &m_notes, &notPackage, m_converter.get()) && !notPackage)
        return false; // a damaged or hostile package is not handed to another program
    if ((isDoc || notPackage) && !openConverted(fileName, error))
        return false;
    // Filling the document may mark it as modified, so the flag is cleared once reading is done.
    document()->setModified(false);
    moveCursor(QTextCursor::Start);
    m_fileName = fileName;
    m_open = true;
    return true;
}

bool OfficeViewer::openConverted(const QString& fileName, QString* error) {
    // The folder is deleted with everything in it on return, so the converted copy has to be read
    // before then.
    QTemporaryDir folder;
    QString copy;
    if (!folder.isValid()) {
        *error = QStringLiteral("无法创建转换所需的临时文件夹。");
        return false;
    }
    // The copy is read only if the conversion succeeded. No notPackage is asked for, so a copy
    // that cannot be read fails here and is not converted again.
    return m_converter->convert(fileName, folder.path(), &copy, error) &&
           DocxReader::read(copy, document(), error, &m_notes, nullptr, m_converter.get());
}

WordRange OfficeViewer::selectionRange() const {
    const QTextCursor cursor = textCursor();
    return {cursor.selectionStart(), cursor.selectionEnd()};
}

void OfficeViewer::ScrollIntoView(int paragraph) {
    // Paragraphs are counted from 1 and blocks from 0. A number without a block leaves the view
    // where it is.
    const QTextBlock block = document()->findBlockByNumber(paragraph - 1);
    if (!block.isValid())
        return;
    const QRectF rect = document()->documentLayout()->blockBoundingRect(block);
    verticalScrollBar()->setValue(int(rect.top()));
}

void OfficeViewer::paintEvent(QPaintEvent* event) {
    QTextEdit::paintEvent(event);
    QPainter painter(viewport());
    // Layout positions are relative to the document, the painter's to the viewport; the scroll
    // offsets bridge the two.
    const QPointF offset(-horizontalScrollBar()->value(), -verticalScrollBar()->value());
    const QRect visible = viewport()->rect();
    auto* layout = document()->documentLayout();
    for (QTextBlock block = document()->begin(); block.isValid(); block = block.next()) {
        const QTextBlockFormat format = block.blockFormat();
        if (!format.hasProperty(OfficeBlock::ListString))
            continue;
        const QRectF rect = layout->blockBoundingRect(block).translated(offset);
        if (rect.bottom() < visible.top() || rect.top() > visible.bottom())
            continue;
        const QTextLayout* lines = block.layout();
        // A block that has not been laid out has no first line to align the label with.
        if (!lines || lines->lineCount() == 0)
            continue;
        const QTextLine first = lines->lineAt(0);
        QFont font = block.charFormat().font();
        painter.setFont(font);
        painter.setPen(palette().color(QPalette::Text));
        const qreal indent = format.doubleProperty(OfficeBlock::ListIndent);
        // The label fills the margin added by the list, less a gap of 4 pixels. With a left margin
        // of 48 and a list indent of 28, the box runs from 20 to 44 and the right-aligned label
        // ends just before the text at 48. Its height is that of the first line, so the label
        // stays there when the paragraph wraps.
        const QRectF labelBox(rect.left() + format.leftMargin() - indent,
                              rect.top() + first.y(), indent - 4, first.height());
        painter.drawText(labelBox, Qt::AlignRight | Qt::AlignVCenter,
                         format.stringProperty(OfficeBlock::ListString));
    }
}

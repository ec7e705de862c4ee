/*
 * Builds printable documents on one paged text view and writes them out as RTF or DOCX. Question
 * sheets, a class ranking, a paper report and word lists are all made by appending at the end of
 * the same text document, with formats taken from the style object given to the constructor.
 * InitModuleLayout changes that style and the page margins, so it has to run before content is
 * added. DisplayQuestions clears the page first and DisplayQuickChi2Eng does so on request, while
 * the ranking and the report add to what is there. Saving takes the document and page setup as
 * they stand at that moment.
 */
#include "uFraRTFDoc.h"

#include "ExceptionText.h"
#include "DocxWriter.h"
#include "ExportDocumentStyle.h"
#include "MessageService.h"
#include "PageRuler.h"
#include "PagedTextView.h"
#include "PartDocumentReader.h"
#include "PartItems.h"
#include "PartStyle.h"
#include "PictureStore.h"
#include "RtfWriter.h"
#include "Shell.h"
#include "uDmMain.h"
#include "uPublic_Progress.h"
#include "uRvePublic.h"
#include "uWinPublic.h"

#include <QBuffer>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QImageReader>
#include <QLocale>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QVBoxLayout>

using dataset::Query;
using dataset::Transaction;

namespace {

// The item name of a table, kept in its format.
constexpr int kTableNameProperty = QTextFormat::UserProperty + 0x4c01;

// Widest picture shown at its own size; wider ones are shown this wide.
constexpr int kMaxPictureWidth = 660;

struct PartColumn {
    TExportAllOption option;
    const char* column;
    const char* label; // none for the question itself
};
// The order of these rows is the order of the parts on the page, whatever way the caller combined
// the option flags. Each column name must exist in tb_question, because DisplayQuestions hands it
// straight to AppendPartRVF.
const PartColumn kPartColumns[] = {
    {oQuestion, "Question", nullptr},
    {oAnswer, "Answer", "答案："},
    {oAnnex, "Annex", "附加内容（错误重现）："},
    {oSimilar, "SimilarQuestion", "同类题："},
    {oImprove, "ImproveQuestion", "提高题："},
};

// Gives a number its shortest exact form, so 90.0 becomes "90" and 87.5 stays "87.5". Null gives
// an empty text, and a value that does not convert to a number is shown as it is stored.
QString numberText(const QVariant& value) {
    if (value.isNull())
        return {};
    bool isNumber = false;
    const double v = value.toDouble(&isNumber);
    return isNumber ? QString::number(v, 'g', QLocale::FloatingPointShortest) : value.toString();
}

// Looks in the document's picture store first and falls back to an image resource of the document.
// A picture found in neither place gives an invalid size of width -1, which FitPictures treats as
// narrow enough and leaves alone.
QSize pictureSize(const QTextDocument* doc, const QTextImageFormat& format) {
    const PictureStore* store = PictureStore::find(doc);
    if (store && store->contains(format.name())) {
        // QBuffer keeps a pointer to this array, so it has to be a named variable that outlives
        // the reader. Asking the reader for the size avoids decoding the whole picture where its
        // format allows that.
        QByteArray bytes = store->bytes(format.name());
        QBuffer buffer(&bytes);
        buffer.open(QIODevice::ReadOnly);
        return QImageReader(&buffer).size();
    }
    const QVariant image = doc->resource(QTextDocument::ImageResource, QUrl(format.name()));
    return image.typeId() == QMetaType::QImage ? image.value<QImage>().size() : QSize();
}

QString fileFilter(bool docx) {
    return docx ? QStringLiteral("word文档（2007以上） (*.docx)")
                : QStringLiteral("富文本文档 (*.rtf)");
}

} // namespace

// Called by saveWithDialog after a successful save. It is one static function object shared by all
// frames, so assigning another function changes what happens after saving everywhere.
std::function<bool(const QString&)> TfraRTFDoc::openSavedDocument = [](const QString& path) {
    return Shell::openDocument(path);
};

// The view is created before the rulers and the horizontal ruler before the tab selector, since
// each of them is handed the object it works with. The style is kept as a pointer and has to stay
// alive as long as this frame writes text.
TfraRTFDoc::TfraRTFDoc(PartStyle* style, QWidget* parent) : QFrame(parent), m_style(style) {
    setObjectName(QStringLiteral("fraRTFDoc"));
    sRichEdtExport = new PagedTextView(this);
    sRichEdtExport->setObjectName(QStringLiteral("sRichEdtExport"));
    sRVruler_h = new PageRuler(Qt::Horizontal, sRichEdtExport, this);
    sRVruler_V = new PageRuler(Qt::Vertical, sRichEdtExport, this);
    pnltop = new QWidget(this);
    pnltop->setObjectName(QStringLiteral("pnltop"));
    pnl1 = new QWidget(pnltop);
    pnl1->setObjectName(QStringLiteral("pnl1"));
    rulerSelector1 = new RulerTabSelector(sRVruler_h, pnl1);
    auto* corner = new QHBoxLayout(pnl1);
    corner->setContentsMargins(0, 0, 0, 0);
    corner->addWidget(rulerSelector1);
    auto* top = new QHBoxLayout(pnltop);
    top->setContentsMargins(0, 0, 0, 0);
    top->setSpacing(0);
    top->addWidget(pnl1);
    top->addWidget(sRVruler_h, 1);
    // This row layout has no parent until addLayout hands it to the main layout below, which then
    // owns it.
    auto* pages = new QHBoxLayout;
    pages->setSpacing(0);
    pages->addWidget(sRVruler_V);
    pages->addWidget(sRichEdtExport, 1);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(pnltop);
    layout->addLayout(pages, 1);
}

QTextDocument* TfraRTFDoc::document() const {
    return sRichEdtExport->document();
}

PageSetup TfraRTFDoc::pageSetup() const {
    return sRichEdtExport->pageSetup();
}

void TfraRTFDoc::InitModuleLayout() {
    PageSetup page;
    // QMarginsF takes left, top, right, bottom, so the page has 15 mm at the left and top and 10
    // mm at the right and bottom.
    page.marginsMm = QMarginsF(15, 15, 10, 10);
    page.headerMm = 10;
    page.footerMm = 10;
    sRichEdtExport->setPageSetup(page);
    sRichEdtExport->setMarginsShown(true);
    sRichEdtExport->setZoom(PagedTextView::kDefaultZoom);
    // The paragraph style is copied, changed and put back into the style object itself, so
    // everything else that uses the same object sees the new indent and spacing. Paragraphs added
    // later read their format from there.
    PartParaStyle paragraph = m_style->paraStyles().value(ExportStyle::kLeftParagraph);
    paragraph.leftIndent = 0;
    paragraph.lineSpacingPercent = 150;
    m_style->setParaStyle(ExportStyle::kLeftParagraph, paragraph);
    m_style->applyTo(document());
}

// The remembered picture names go together with the pictures. If they stayed, showing the same
// question again would find its names already taken and give every named picture a new id.
void TfraRTFDoc::clearDocument() {
    clearPartDocument(document(), m_style);
    // Emptying a document gives it a new root frame: the page goes on it again.
    sRichEdtExport->setPageSetup(sRichEdtExport->pageSetup());
    sRichEdtExport->setTextCursor(QTextCursor(document()));
    m_pictureNames.clear();
}

// Starts a new paragraph at the end of the document. In an empty document the existing first block
// is formatted and used instead, because inserting a block there would leave a blank line at the
// top.
void TfraRTFDoc::addParagraph(const QString& text, int paraStyle, int textStyle) {
    QTextDocument* doc = document();
    QTextCursor cursor(doc);
    cursor.movePosition(QTextCursor::End);
    const QTextCharFormat format = m_style->charFormat(textStyle);
    if (doc->isEmpty()) {
        cursor.setBlockFormat(m_style->blockFormat(paraStyle));
        cursor.setBlockCharFormat(format);
    } else {
        cursor.insertBlock(m_style->blockFormat(paraStyle), format);
    }
    cursor.insertText(text, format);
}

// Continues the last paragraph instead of starting one and leaves its paragraph format alone.
// Headings are written this way, so on a page that already ends in text they join that last line.
void TfraRTFDoc::appendText(const QString& text, int textStyle) {
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    cursor.insertText(text, m_style->charFormat(textStyle));
}

// Numbers the questions from 1 in the order of the ids. An id with no stored row still uses up a
// number and gets its heading line with 0 as the row number, so the numbering matches the caller's
// list.
void TfraRTFDoc::DisplayQuestions(const QStringList& ids, TExportOptions eOptions) {
    clearDocument();
    sRichEdtExport->setSpecialCharactersShown(true);
    QStringList problems;
    int n = 0;
    for (const QString& id : ids) {
        ++n;
        // The rowid is asked for by name because "a.*" does not include it. It is the number shown
        // to the user, while the id only serves to find the row.
        const auto row =
            OpenSQL(QStringLiteral("select rowid, a.* from tb_question a where a.id = ? "), {id});
        const qint64 rowid = row->isEmpty() ? 0 : row->value(QStringLiteral("rowid")).toLongLong();
        addParagraph(QStringLiteral("%1.（编号：%2）").arg(n).arg(rowid),
                     ExportStyle::kLeftParagraph, ExportStyle::kNormalText);
        if (row->isEmpty())
            continue;
        for (const PartColumn& part : kPartColumns) {
            if (!eOptions.testFlag(part.option))
                continue;
            if (part.label)
                addParagraph(QString::fromUtf8(part.label), ExportStyle::kLeftParagraph,
                             ExportStyle::kKeywords);
            AppendPartRVF(*row, QString::fromLatin1(part.column), &problems);
        }
    }
    // Runs once after the last question, as it walks the whole document. Calling it per question
    // would measure the earlier pictures again each time.
    FitPictures();
    sRichEdtExport->setTextCursor(QTextCursor(document()));
    sRichEdtExport->verticalScrollBar()->setValue(0);
    if (!problems.isEmpty())
        MessageService::instance().showWarning(problems.join(QLatin1Char('\n')));
}

// Adds one stored part at the end of the page. A part that cannot be read adds a line to the
// problem list and the remaining parts still follow, so the user gets one warning for the whole
// sheet. The caller has already written the part's label by then.
void TfraRTFDoc::AppendPartRVF(const Query& row, const QString& column, QStringList* problems) {
    const QByteArray blob = row.bytes(column);
    if (blob.isEmpty())
        return;
    QTextDocument* doc = document();
    // The character count includes the final paragraph end, so one less is the position where the
    // appended content begins. An empty document counts 1 and gives 0.
    const int from = doc->characterCount() - 1;
    const QTextBlockFormat first = m_style->blockFormat(ExportStyle::kLeftParagraph);
    QString error;
    if (!PartDocumentReader::append(blob, doc, &first, &error)) {
        problems->append(QStringLiteral("编号为 %1 的题目有一部分无法显示：%2")
                             .arg(row.text(QStringLiteral("rowid")), error));
        return;
    }
    makePictureNamesUnique(from);
}

// Copies of a question share their pictures' record ids; on one page every picture has its own.
void TfraRTFDoc::makePictureNamesUnique(int from) {
    QTextDocument* doc = document();
    // The new formats are collected first and applied after the walk, because changing a character
    // format while iterating can split or merge the fragments being visited. The positions stay
    // valid, as a picture is one character and a format change moves nothing.
    QList<QPair<int, QTextImageFormat>> renamed;
    for (QTextBlock block = doc->findBlock(from); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            // The first block examined may also hold text from before the append, so fragments
            // that start earlier are passed over.
            if (fragment.position() < from || !fragment.charFormat().isImageFormat())
                continue;
            // Neighbouring pictures with equal formats form a single fragment, one character each.
            // With the same picture twice in a row the fragment has length 2: the first keeps its
            // name if it is still free, and the second gets a new id. A picture without a name
            // gets a new id too.
            for (int i = 0; i < fragment.length(); ++i) {
                QTextImageFormat format = fragment.charFormat().toImageFormat();
                const QString name = format.stringProperty(PictureFormat::Name);
                if (!name.isEmpty() && !m_pictureNames.contains(name)) {
                    m_pictureNames << name;
                    continue;
                }
                const QString fresh = NewId();
                m_pictureNames << fresh;
                format.setProperty(PictureFormat::Name, fresh);
                renamed << qMakePair(fragment.position() + i, format);
            }
        }
    }
    QTextCursor cursor(doc);
    for (const auto& [position, format] : renamed) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
}

// Narrows the display size of pictures wider than the limit and leaves the picture data untouched.
// A picture of 1300 by 1000 gives p = 66000 / 1300 = 50, so it is shown 660 wide and 1000 * 50 /
// 100 = 500 high.
void TfraRTFDoc::FitPictures() {
    QTextDocument* doc = document();
    QList<QPair<int, QTextImageFormat>> fitted;
    for (QTextBlock block = doc->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (!fragment.charFormat().isImageFormat())
                continue;
            QTextImageFormat format = fragment.charFormat().toImageFormat();
            const QSize size = pictureSize(doc, format);
            if (size.width() <= kMaxPictureWidth)
                continue;
            // Whole-number steps as the page has always shown them: p is truncated first.
            const int p = 66000 / size.width();
            format.setWidth(kMaxPictureWidth);
            format.setHeight(size.height() * p / 100);
            for (int i = 0; i < fragment.length(); ++i)
                fitted << qMakePair(fragment.position() + i, format);
        }
    }
    // Recording is off while the sizes are set, so the fitting cannot be undone as a user step.
    // Switching it off also empties the existing undo history. The earlier setting is restored
    // afterwards.
    const bool undo = doc->isUndoRedoEnabled();
    doc->setUndoRedoEnabled(false);
    QTextCursor cursor(doc);
    for (const auto& [position, format] : fitted) {
        cursor.setPosition(position);
        cursor.setPosition(position + 1, QTextCursor::KeepAnchor);
        cursor.setCharFormat(format);
    }
    doc->setUndoRedoEnabled(undo);
}

// Gives an empty text both for a null table and for a table that was not made by addTable.
QString TfraRTFDoc::TableName(const QTextTable* table) {
    return table ? table->format().stringProperty(kTableNameProperty) : QString();
}

// Inserts the table at the end of the document, which owns it. The text block after the table
// remains the end of the document, so later appends land below the table. The name lives in the
// table format: callers that change borders or padding must start from table->format(), since a
// fresh format would drop the name.
QTextTable* TfraRTFDoc::addTable(int rows, int columns, const QString& name) {
    QTextTableFormat format;
    format.setProperty(kTableNameProperty, name);
    format.setBorderCollapse(true);
    format.setBorderBrush(Qt::black);
    format.setBorderStyle(QTextFrameFormat::BorderStyle_Solid);
    format.setCellSpacing(0);
    QTextCursor cursor(document());
    cursor.movePosition(QTextCursor::End);
    QTextTable* table = cursor.insertTable(rows, columns, format);
    return table;
}

void TfraRTFDoc::setCellText(QTextTable* table, int row, int column, const QString& text,
                             int textStyle, int paraStyle) {
    // Text goes in at the start of the cell, so this fits cells that are still empty; a second
    // call would put its text before the first.
    QTextCursor cursor = table->cellAt(row, column).firstCursorPosition();
    QTextBlockFormat block = m_style->blockFormat(paraStyle);
    // Table rows are kept at single spacing, overriding the 150 percent that InitModuleLayout
    // gives the left paragraph style.
    block.setLineHeight(100, QTextBlockFormat::ProportionalHeight);
    cursor.setBlockFormat(block);
    cursor.insertText(text, m_style->charFormat(textStyle));
}

// Adds a heading and a ranking table for one class and one pack. A missing pack or category leaves
// its place in the heading empty, and a class without scores gets a table with only the header
// row.
void TfraRTFDoc::DisplayScoreRank(const QString& packId, const QString& BanJi) {
    const auto category = OpenSQL(
        QStringLiteral("select * from tb_category where id=(select CateId from tb_Pack where id=?)"),
        {packId});
    const auto pack = OpenSQL(QStringLiteral("select * from tb_Pack where id=?"), {packId});
    const auto scores = OpenSQL(
        QStringLiteral("select * from v_Score where BanJi=? and packId=? order by score desc"),
        {BanJi, packId});
    const QString subject = category->isEmpty() ? QString() : category->text(QStringLiteral("XueKe"));
    const QString title = pack->isEmpty() ? QString() : pack->text(QStringLiteral("title"));
    const int n = scores->recordCount();
    appendText(QStringLiteral("%1《%2》单科排名（%3,%4人）").arg(BanJi, title, subject).arg(n),
               ExportStyle::kHeading);
    QTextTable* table = addTable(n + 1, 3, NewId());
    QTextTableFormat format = table->format();
    format.setBorder(1);
    format.setCellPadding(5);
    table->setFormat(format);
    const QStringList header{QStringLiteral("名次"), QStringLiteral("姓名"), QStringLiteral("分数")};
    for (int c = 0; c < 3; ++c)
        setCellText(table, 0, c, header[c], ExportStyle::kKeywords);
    // Equal scores get consecutive ranks: the rank is the row of the ordered list.
    for (int r = 0; r < n; ++r) {
        setCellText(table, r + 1, 0, QString::number(r + 1), ExportStyle::kKeywords);
        setCellText(table, r + 1, 1,
                    scores->value(r, scores->fieldIndex(QStringLiteral("XingMing"))).toString(),
                    ExportStyle::kKeywords);
        setCellText(table, r + 1, 2,
                    numberText(scores->value(r, scores->fieldIndex(QStringLiteral("score")))),
                    ExportStyle::kKeywords);
    }
}

// Counts the copies of a question held by the students of a class. publicId links a copy to the
// paper's question, the remark of the copy's pack names the paper's pack, and the uid of that
// pack's category is the student, who must belong to BanJi.
int TfraRTFDoc::CountWrongStudents(const QString& questionId, const QString& packId,
                                   const QString& BanJi) {
    const auto q = OpenSQL(
        QStringLiteral("select Count(*) as amount from tb_question where publicId=? and packId in "
                       "(select id from tb_pack where remark=? and cateId in (select Id from "
                       "tb_category where uid in(select Id from tb_XueSheng where BanJi=?)))"),
        {questionId, packId, BanJi});
    return q->isEmpty() ? 0 : q->value(QStringLiteral("amount")).toInt();
}

bool TfraRTFDoc::DisplayPaperReport(const QString& packId, const QString& BanJi) {
    QTextDocument* doc = document();
    // The end position before anything is added. The error handler deletes from here on, so
    // earlier content of the page survives a failed report.
    const int before = doc->characterCount() - 1;
    try {
        Transaction transaction(*dmMain->conMain);
        const int classSize =
            OpenSQL(QStringLiteral("select * from tb_XueSheng where banji=?"), {BanJi})->recordCount();
        const auto pack = OpenSQL(QStringLiteral("select * from tb_pack where id=?"), {packId});
        const QString title = pack->isEmpty() ? QString() : pack->text(QStringLiteral("Title"));
        appendText(QStringLiteral("%1《%2》分析报告（%3人）").arg(BanJi, title).arg(classSize),
                   ExportStyle::kHeading);
        const auto questions = OpenSQL(
            QStringLiteral(
                "select Id,originalCode,ExamPoint,difficulty from tb_question where packId=?"),
            {packId});
        const int count = questions->recordCount();
        ProgressShown shown;
        if (frmPublic_Progress)
            frmPublic_Progress->init(QStringLiteral("开始导出数据..."), count);
        QTextTable* table = addTable(count + 1, 5, NewId());
        QTextTableFormat format = table->format();
        format.setBorder(1);
        format.setCellPadding(0);
        // Only the second column, which holds the exam points, has a fixed width of 200; the other
        // four share the rest according to their content.
        format.setColumnWidthConstraints({QTextLength(), QTextLength(QTextLength::FixedLength, 200),
                                          QTextLength(), QTextLength(), QTextLength()});
        table->setFormat(format);
        const QStringList header{QStringLiteral("题号"), QStringLiteral("考点"),
                                 QStringLiteral("难度"), QStringLiteral("出错人数"),
                                 QStringLiteral("错误率（%）")};
        for (int c = 0; c < 5; ++c)
            setCellText(table, 0, c, header[c], ExportStyle::kKeywords,
                        ExportStyle::kCenteredParagraph);
        for (int r = 0; r < count; ++r) {
            auto field = [&](const char* name) {
                return questions->value(r, questions->fieldIndex(QString::fromLatin1(name)));
            };
            // The rate is worked out in whole numbers first: 2 wrong in a class of 3 gives 20000 /
            // 3 = 6666 and so 66.66, without rounding up. An empty class gives 0 instead of
            // dividing by zero, and zero values are shown as blank cells.
            const int wrong = CountWrongStudents(field("Id").toString(), packId, BanJi);
            // A percentage truncated to two decimals.
            const double rate = classSize > 0 ? double(wrong * 10000 / classSize) / 100 : 0;
            const QStringList cells{field("originalCode").toString(), field("ExamPoint").toString(),
                                    field("difficulty").toString(),
                                    wrong > 0 ? QString::number(wrong) : QString(),
                                    rate > 0 ? numberText(rate) : QString()};
            for (int c = 0; c < 5; ++c)
                setCellText(table, r + 1, c, cells[c],
                            c < 3 ? ExportStyle::kNormalText : ExportStyle::kKeywords,
                            ExportStyle::kCenteredParagraph);
            if (frmPublic_Progress)
                frmPublic_Progress->StepIt();
        }
        // The table's own cell padding is 0, so the space above and below the text is set cell by
        // cell, header row included. Each format starts from the cell's current one to keep its
        // other properties.
        for (int r = 0; r <= count; ++r)
            for (int c = 0; c < 5; ++c) {
                QTextTableCell cell = table->cellAt(r, c);
                QTextTableCellFormat cellFormat = cell.format().toTableCellFormat();
                cellFormat.setVerticalAlignment(QTextCharFormat::AlignMiddle);
                cellFormat.setTopPadding(5);
                cellFormat.setBottomPadding(5);
                cell.setFormat(cellFormat);
            }
        transaction.commit();
        return true;
    } catch (const std::exception& e) {
        // Nothing of a half-built report stays on the page.
        QTextCursor cursor(doc);
        // The position is limited to the current end, because setting a cursor beyond the document
        // would not move it.
        cursor.setPosition(qMin(before, doc->characterCount() - 1));
        cursor.movePosition(QTextCursor::End, QTextCursor::KeepAnchor);
        cursor.removeSelectedText();
        ShowError(QStringLiteral("无法生成分析报告：%1").arg(exceptionText(e)));
        return false;
    }
}

void TfraRTFDoc::DisplayQuickChi2Eng(const QString& Title, const QString& Content, int ColCount,
                                     bool ClearOld) {
    if (ClearOld)
        clearDocument();
    appendText(Title, ExportStyle::kHeading);
    // Blank lines are kept as entries, so a text that ends with a line break yields one more,
    // empty entry. A carriage return left by Windows line ends is cut off each line.
    QStringList lines = Content.split(QLatin1Char('\n'));
    for (QString& line : lines)
        if (line.endsWith(QLatin1Char('\r')))
            line.chop(1);
    AddListTable(lines, ColCount, true);
}

// Lays the entries out row by row, two cells per entry. With single set, the whole entry goes into
// the first cell and the second stays empty; otherwise the text is split at "=". Returns null
// after a warning when there are too few columns, and null without a message for an empty list.
QTextTable* TfraRTFDoc::AddListTable(const QStringList& list, int ColCount, bool single) {
    // Each entry takes two cells; fewer columns would give no entry a place.
    if (ColCount < 2) {
        ShowWarning(QStringLiteral("表格至少要有2列。"));
        return nullptr;
    }
    // An odd last column stays empty: 5 columns hold 2 entries per row. Rows are rounded up, so 7
    // entries at 2 per row take 3 + 1 = 4 rows, and entry index 5 lands in row 2, column 2.
    const int perRow = ColCount / 2;
    const int rows = int(list.size()) / perRow + (list.size() % perRow ? 1 : 0);
    if (rows == 0)
        return nullptr;
    // The number is taken before the table is inserted, so the new table does not count itself.
    const QString name = QStringLiteral("PrintTable%1").arg(PartItems::count(*document()) + 1);
    QTextTable* table = addTable(rows, ColCount, name);
    QTextTableFormat format = table->format();
    format.setBorder(0);
    format.setCellPadding(0);
    table->setFormat(format);
    for (int i = 0; i < list.size(); ++i) {
        const int r = i / perRow, c = i % perRow;
        if (single) {
            setCellText(table, r, 2 * c, list[i], ExportStyle::kNormalText);
            continue;
        }
        // Only the first "=" splits, so "a=b=c" gives "a" and "b=c". An entry without one goes
        // whole into the first cell.
        const qsizetype eq = list[i].indexOf(QLatin1Char('='));
        setCellText(table, r, 2 * c, eq < 0 ? list[i] : list[i].left(eq), ExportStyle::kNormalText);
        if (eq >= 0)
            setCellText(table, r, 2 * c + 1, list[i].mid(eq + 1), ExportStyle::kNormalText);
    }
    return table;
}

void TfraRTFDoc::SaveRTF() {
    saveWithDialog(FileKind::Rtf);
}

void TfraRTFDoc::SaveDocX() {
    saveWithDialog(FileKind::Docx);
}

// Saves to the given name as it is, with no dialog, no added extension and no opening afterwards.
// The result tells the caller whether the file was written.
bool TfraRTFDoc::SaveDocX(const QString& fn) {
    return saveTo(fn, FileKind::Docx);
}

void TfraRTFDoc::saveWithDialog(FileKind kind) {
    const bool docx = kind == FileKind::Docx;
    const QString suffix = docx ? QStringLiteral("docx") : QStringLiteral("rtf");
    QString path = MessageService::instance().getSaveFileName(
        QStringLiteral("保存文档"), QString(), fileFilter(docx));
    if (path.isEmpty())
        return;
    // The dialog asked before replacing the name it was given; a name that gets its extension
    // only here is asked about here.
    if (QFileInfo(path).suffix().compare(suffix, Qt::CaseInsensitive) != 0) {
        path += QLatin1Char('.') + suffix;
        if (QFileInfo::exists(path) &&
            !MessageService::instance().askYesNo(
                QStringLiteral("文件“%1”已存在，要替换它吗？").arg(path)))
            return;
    }
    // The document is opened only after a successful save; a failure has already been shown by
    // saveTo.
    if (saveTo(path, kind))
        openSavedDocument(path);
}

// Both writers receive the page setup along with the text, so the file gets the margins shown on
// screen. An error is shown here, and callers need only look at the result.
bool TfraRTFDoc::saveTo(const QString& path, FileKind kind) {
    QString error;
    const bool saved = kind == FileKind::Docx
                           ? DocxWriter::save(*document(), pageSetup(), path, &error)
                           : RtfWriter::save(*document(), pageSetup(), path, &error);
    if (!saved)
        ShowError(error);
    return saved;
}

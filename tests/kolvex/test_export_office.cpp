// The saved files as other programs read them: LibreOffice (headless, with a profile of its own)
// turns the page's DOCX and RTF into PDF, pdftotext reads every heading and label back in order and
// pdfimages counts the pictures; the page printed to PDF has A4 pages numbered "- 1 -" and none of
// the screen's special-character marks.
#include "PageDocumentFixture.h"

#include "ExportDocumentStyle.h"
#include "PagePrinter.h"
#include "PagedTextView.h"
#include "PartStyle.h"
#include "RtfWriter.h"
#include "uFraRTFDoc.h"

#include <QApplication>
#include <QDir>
#include <QPdfWriter>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace pagefixture;

namespace {

QString run(const QString& program, const QStringList& arguments, int* exitCode = nullptr,
            int timeoutMs = 180000) {
    QProcess p;
    p.start(program, arguments);
    if (!p.waitForFinished(timeoutMs)) {
        p.kill();
        p.waitForFinished(10000);
        if (exitCode)
            *exitCode = -1;
        return {};
    }
    if (exitCode)
        *exitCode = p.exitCode();
    return QString::fromUtf8(p.readAllStandardOutput());
}

// What the page must show, in this order.
QStringList expectedLines(const QList<qint64>& rowids) {
    QStringList lines;
    for (int i = 0; i < rowids.size(); ++i)
        lines << QStringLiteral("%1.（编号：%2）").arg(i + 1).arg(rowids[i])
              << QStringLiteral("题干%1").arg(i) << QStringLiteral("答案：")
              << QStringLiteral("答案%1").arg(i) << QStringLiteral("附加内容（错误重现）：")
              << QStringLiteral("错误%1").arg(i) << QStringLiteral("同类题：")
              << QStringLiteral("同类%1").arg(i) << QStringLiteral("提高题：")
              << QStringLiteral("提高%1").arg(i);
    return lines;
}

// Compatibility forms count as their characters: a font may give a shared glyph the code of a
// Kangxi radical (⼲ for 干) in the PDF's text map.
QString withoutBlanks(QString text) {
    text = text.normalized(QString::NormalizationForm_KC);
    text.remove(QRegularExpression(QStringLiteral("\\s")));
    return text;
}

// Each expected line found after the one before it. Blanks do not count: a word processor may
// set Latin digits apart from Chinese text.
QString missingInOrder(const QString& text, const QStringList& lines) {
    const QString all = withoutBlanks(text);
    qsizetype at = 0;
    for (const QString& line : lines) {
        const qsizetype found = all.indexOf(withoutBlanks(line), at);
        if (found < 0)
            return line;
        at = found + withoutBlanks(line).size();
    }
    return {};
}

int pictureCount(const QString& pdf) {
    const QStringList rows = run(QStringLiteral("pdfimages"), {QStringLiteral("-list"), pdf})
                                 .split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    int images = 0;
    for (const QString& row : rows.mid(2)) // two header lines
        if (row.simplified().section(QLatin1Char(' '), 2, 2) == QLatin1String("image"))
            ++images;
    return images;
}

} // namespace

class TestExportOffice : public QObject {
    Q_OBJECT

    QTemporaryDir m_dir;
    QList<qint64> m_rowids;
    int m_pictures = 0;

    // The page every case reads back, over a store of its own; fill() puts the questions on it.
    struct FilledPage {
        Store store;
        std::unique_ptr<PartStyle> style{createExportDocumentStyle(nullptr)};
        TfraRTFDoc page{style.get()};
    };

    void fill(TfraRTFDoc& page) {
        m_rowids.clear();
        page.InitModuleLayout();
        QStringList ids;
        for (int i = 0; i < 3; ++i) {
            Question q = fivePartQuestion(QStringLiteral("Q%1").arg(i), i);
            q.question = part(QStringLiteral("题干%1").arg(i),
                              {png(900 + 100 * i, 300, QColor(40 * i, 90, 200))});
            q.similar = part(QStringLiteral("同类%1").arg(i), {png(200, 120, QColor(200, 40 * i, 0))});
            m_rowids << insert(q);
            ids << q.id;
        }
        m_pictures = 6;
        page.DisplayQuestions(ids, TExportOptions::fromInt(31));
    }

private slots:
    void initTestCase() { QVERIFY(m_dir.isValid()); }

    void libreOfficeReadsTheSavedFiles_data() {
        QTest::addColumn<bool>("docx");
        QTest::newRow("docx") << true;
        QTest::newRow("rtf") << false;
    }
    void libreOfficeReadsTheSavedFiles() {
        QFETCH(bool, docx);
        FilledPage filled;
        TfraRTFDoc& page = filled.page;
        fill(page);
        const QString name = docx ? QStringLiteral("page.docx") : QStringLiteral("page.rtf");
        const QString file = m_dir.filePath(name);
        if (docx) {
            QVERIFY(page.SaveDocX(file));
            int code = -1;
            run(QStringLiteral("unzip"), {QStringLiteral("-t"), file}, &code);
            QCOMPARE(code, 0);
        } else {
            QVERIFY(RtfWriter::save(*page.document(), page.pageSetup(), file));
        }
        const QString profile =
            QUrl::fromLocalFile(m_dir.filePath(QStringLiteral("lo-profile"))).toString();
        int code = -1;
        run(QStringLiteral("soffice"),
            {QStringLiteral("-env:UserInstallation=") + profile, QStringLiteral("--headless"),
             QStringLiteral("--norestore"), QStringLiteral("--convert-to"), QStringLiteral("pdf"),
             QStringLiteral("--outdir"), m_dir.filePath(name + QStringLiteral("-pdf")), file},
            &code, 240000);
        QCOMPARE(code, 0);
        const QString pdf = m_dir.filePath(name + QStringLiteral("-pdf/page.pdf"));
        QVERIFY2(QFile::exists(pdf), qPrintable(pdf));
        const QString text = run(QStringLiteral("pdftotext"), {pdf, QStringLiteral("-")});
        const QString missing = missingInOrder(text, expectedLines(m_rowids));
        QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" not in order in:\n") + text));
        QCOMPARE(pictureCount(pdf), m_pictures);
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
    }

    void printedPagesAreNumberedWithoutMarks() {
        FilledPage filled;
        TfraRTFDoc& page = filled.page;
        fill(page);
        QVERIFY(page.CurRVEdit()->specialCharactersShown());
        const QString pdf = m_dir.filePath(QStringLiteral("printed.pdf"));
        {
            QPdfWriter writer(pdf);
            writer.setResolution(300);
            QVERIFY(PagePrinter::print(*page.document(), page.pageSetup(), &writer));
        }
        const QString info = run(QStringLiteral("pdfinfo"), {pdf});
        QVERIFY2(info.contains(QStringLiteral("(A4)")), qPrintable(info));
        const int pages = QRegularExpression(QStringLiteral("Pages: +(\\d+)")).match(info).captured(1).toInt();
        QVERIFY(pages >= 1);
        const QString text = run(QStringLiteral("pdftotext"), {QStringLiteral("-raw"), pdf, QStringLiteral("-")});
        for (int p = 1; p <= pages; ++p)
            QVERIFY2(text.contains(QStringLiteral("- %1 -").arg(p)), qPrintable(text));
        QVERIFY(!text.contains(QChar(0xb6)));
        QVERIFY(!text.contains(QChar(0x21b5)));
        const QString missing = missingInOrder(text, expectedLines(m_rowids));
        QVERIFY2(missing.isEmpty(), qPrintable(missing + QStringLiteral(" in:\n") + text.left(600)));
        QCOMPARE(pictureCount(pdf), m_pictures);
    }
};

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    TestExportOffice test;
    return QTest::qExec(&test, argc, argv);
}

#include "test_export_office.moc"

#include "DocConverter.h"
#include "DocxReader.h"
#include "OfficeFixtures.h"
#include "OfficeFormat.h"
#include "OfficeViewer.h"

#include <QDeadlineTimer>
#include <QTextBlock>
#include <QTextDocument>
#include <QtTest>

#include <csignal>
#include <cerrno>

namespace {

// Our paragraphs as LibreOffice's text export writes them: the label, a blank, the text.
QStringList LabelledParagraphs(const QTextDocument& doc) {
    QStringList lines;
    for (QTextBlock b = doc.begin(); b.isValid(); b = b.next()) {
        const QString label = b.blockFormat().stringProperty(OfficeBlock::ListString);
        lines << (label.isEmpty() ? b.text() : label + QLatin1Char(' ') + b.text()).trimmed();
    }
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool ProcessGone(qint64 pid) {
    return ::kill(pid_t(pid), 0) != 0 && errno == ESRCH;
}

} // namespace

class TestDocConverter : public QObject {
    Q_OBJECT
private slots:
    void init() { QVERIFY(dir_.isValid()); }
    void missingLibreOfficeNamesThePackage();
    void hungConverterIsKilledAtTheTimeout();
    void labelsEqualLibreOfficeTextExport();
    void docSavedByLibreOfficeOpensAsItsDocx();

private:
    QTemporaryDir dir_;
};

void TestDocConverter::missingLibreOfficeNamesThePackage() {
    DocConverter converter;
    converter.setProgram(dir_.filePath("no-such-soffice"));
    QVERIFY(!converter.available());
    QString copy;
    QString error;
    QVERIFY(!converter.convert(dir_.filePath("a.doc"), dir_.path(), &copy, &error));
    QVERIFY2(error.contains("libreoffice-writer-nogui"), qPrintable(error));

    // The viewer says the same for a .doc and stays without a document.
    OfficeViewer viewer;
    viewer.converter().setProgram(dir_.filePath("no-such-soffice"));
    QFile doc(dir_.filePath("old.doc"));
    QVERIFY(doc.open(QIODevice::WriteOnly));
    doc.write("\xd0\xcf\x11\xe0 old binary document");
    doc.close();
    QVERIFY(!viewer.Open(doc.fileName(), &error));
    QVERIFY(error.contains("libreoffice-writer-nogui"));
    QVERIFY(!viewer.IsOpen());
}

void TestDocConverter::hungConverterIsKilledAtTheTimeout() {
    // A converter that never finishes and leaves a helper of its own running meanwhile.
    const QString script = dir_.filePath("hung-soffice");
    const QString helperPid = dir_.filePath("helper.pid");
    QFile f(script);
    QVERIFY(f.open(QIODevice::WriteOnly));
    f.write(QByteArray("#!/bin/sh\nsleep 300 &\necho $! > '") + helperPid.toUtf8() + "'\nwait\n");
    f.close();
    QVERIFY(f.setPermissions(f.permissions() | QFileDevice::ExeOwner));
    const QString source = dir_.filePath("a.doc");
    QFile(source).open(QIODevice::WriteOnly);

    DocConverter converter;
    converter.setProgram(script);
    converter.setTimeoutMs(1500);
    QString copy;
    QString error;
    QElapsedTimer clock;
    clock.start();
    QVERIFY(!converter.convert(source, dir_.path(), &copy, &error));
    QVERIFY2(error.contains(QString::fromUtf8("超时")), qPrintable(error));
    QVERIFY(clock.elapsed() >= 1400);

    QFile pidFile(helperPid);
    QVERIFY(pidFile.open(QIODevice::ReadOnly));
    const qint64 pid = pidFile.readAll().trimmed().toLongLong();
    QVERIFY(pid > 0);
    QTRY_VERIFY_WITH_TIMEOUT(ProcessGone(pid), 20000);
}

void TestDocConverter::labelsEqualLibreOfficeTextExport() {
    if (OfficeFixtures::soffice().isEmpty())
        QSKIP("LibreOffice (libreoffice-writer-nogui) is not installed");
    QStringList chinese;
    for (int i = 1; i <= 12; ++i)
        chinese << QStringLiteral("c%1").arg(i);
    const QString fodt = dir_.filePath("lists.fodt");
    QVERIFY(OfficeFixtures::writeFodt(fodt, OfficeFixtures::p("Title") +
                                                OfficeFixtures::list("LD", {"d1", "d2", "d3"}) +
                                                OfficeFixtures::list("LC", chinese) +
                                                OfficeFixtures::list("LA", {"a1", "a2", "a3"})));
    DocConverter converter;
    QString docx;
    QString error;
    QVERIFY2(converter.convert(fodt, dir_.path(), &docx, &error), qPrintable(error));

    QTextDocument doc;
    QVERIFY2(DocxReader::read(docx, &doc, &error), qPrintable(error));
    const QStringList ours = LabelledParagraphs(doc);
    QCOMPARE(ours.size(), 1 + 3 + 12 + 3);
    QCOMPARE(ours.at(4 + 10), QString::fromUtf8("十一、 c11"));
    QCOMPARE(ours, OfficeFixtures::textExport(docx, dir_.filePath("txt")));
}

void TestDocConverter::docSavedByLibreOfficeOpensAsItsDocx() {
    if (OfficeFixtures::soffice().isEmpty())
        QSKIP("LibreOffice (libreoffice-writer-nogui) is not installed");
    const QString fodt = dir_.filePath("questions.fodt");
    QVERIFY(OfficeFixtures::writeFodt(fodt, OfficeFixtures::p("Title") +
                                                OfficeFixtures::list("LD", {"one", "two"}) +
                                                OfficeFixtures::p("3.three")));
    const QString doc = OfficeFixtures::convert(fodt, "doc:MS Word 97", dir_.path(), "doc");
    QVERIFY(!doc.isEmpty());
    const QByteArray before = [&] {
        QFile f(doc);
        f.open(QIODevice::ReadOnly);
        return f.readAll();
    }();

    OfficeViewer viewer;
    QString error;
    QVERIFY2(viewer.Open(doc, &error), qPrintable(error));
    QVERIFY(viewer.IsOpen());
    QCOMPARE(LabelledParagraphs(*viewer.document()),
             (QStringList{"Title", "1. one", "2. two", "3.three"}));
    // The user's file is only read.
    QFile after(doc);
    QVERIFY(after.open(QIODevice::ReadOnly));
    QCOMPARE(after.readAll(), before);
}

QTEST_MAIN(TestDocConverter)
#include "test_doc_converter.moc"

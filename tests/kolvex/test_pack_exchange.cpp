// Exchange files of a pack's questions: an export read back into an empty pack gives the same
// questions with new ids and byte-equal parts, a hand-written rowset file imports, and broken or
// hostile files write nothing and leave no transaction open. The navigation's two actions and
// the main window's tile "导入XML数据" reach the same routines.
#include "../support/DataModuleFixture.h"
#include "PackExchangeFixture.h"

#include "Connection.h"
#include "PackExchangeFile.h"
#include "Query.h"
#include "TileControl.h"
#include "TreeList.h"
#include "uFraBank_Nav.h"
#include "uPackExchange.h"
#include "uVarnokMain.h"

#include <QProcess>
#include <QtTest>

using dataset::Connection;
using dataset::Query;
using dataset::SqlCondition;
using dataset::storeKey;

using Kind = MessageService::Kind;

namespace {

// The fixture bank, with an empty pack E, and pack A's two questions given every column.
struct Exchange : DataModuleFixture {
    // The store has to be created before pack A can be filled, and the messages are cleared last
    // so that each case counts only its own. The two hooks are static members of TPackExchange:
    // they replace the pack prompt and the revealing of the exported file with records kept in
    // this object.
    Exchange() : DataModuleFixture(true, exchange::fixtureSql()) {
        dm->DataModuleCreate();
        exchange::fillPackA();
        messages.clear();
        TPackExchange::selectPackId = [this] {
            ++packPrompts;
            return targetPack;
        };
        TPackExchange::revealFile = [this](const QString& file) { revealed << file; };
    }
    // The hooks outlive the fixture and its lambdas hold `this`, so they are replaced here; a
    // later call would otherwise reach a destroyed object.
    ~Exchange() {
        TPackExchange::selectPackId = [] { return QString(); };
        TPackExchange::revealFile = [](const QString&) {};
    }

    QList<QVariantList> contents(const QString& pack) const { return exchange::contents(pack); }
    // In rowid order, because the ids are new at each import and sorting by them would give no
    // meaningful order.
    QStringList ids(const QString& pack) const {
        return OpenSQL("select Id from tb_Question where packId = ? order by rowid", {pack})
            ->texts("Id");
    }
    // Counts over all packs, so a row that landed in the wrong pack shows up too.
    int questionCount() const { return OpenSQL("select Id from tb_Question")->recordCount(); }
    // Queues the save dialog's answer before exportPack asks for it. The path comes back whether
    // or not the export succeeded; for pack "A" it is A.xml in the fixture's folder.
    QString exportOf(const QString& pack) {
        const QString path = dir.filePath(pack + ".xml");
        messages.fileAnswers << path;
        TPackExchange::exportPack(pack);
        return path;
    }
    // Prepares both answers importPack asks for, the target pack and the file, and returns its
    // count of imported questions. An empty file and a failed import both give 0, so the cases
    // also look at the messages.
    int importFile(const QString& path, const QString& pack) {
        targetPack = pack;
        messages.fileAnswers << path;
        return TPackExchange::importPack();
    }
    // Returns the full path. The bytes are flushed and the file closed when `file` goes out of
    // scope, before an import opens it.
    QString writeFile(const QString& name, const QByteArray& bytes) const {
        QFile file(dir.filePath(name));
        file.open(QIODevice::WriteOnly);
        file.write(bytes);
        return file.fileName();
    }

    // Empty stands for no pack chosen, which makes importPack stop before its file dialog.
    QString targetPack;
    // Counts only prompts through the fixture's own hook, not those of a case that installs
    // another.
    int packPrompts = 0;
    QStringList revealed;
};

QByteArray readFile(const QString& path) {
    QFile file(path);
    file.open(QIODevice::ReadOnly);
    return file.readAll();
}

} // namespace

// Each case builds its own Exchange with its own folder and store, so no case sees the rows of
// another.
class TestPackExchange : public QObject {
    Q_OBJECT
private slots:
    void exportThenImportGivesTheSameQuestionsWithNewIds() {
        Exchange f;
        const QString file = f.exportOf("A");
        QCOMPARE(f.revealed, QStringList{file});
        const QByteArray xml = readFile(file);
        // Only the pack's own questions: q13 is in its sub-pack A1.
        QCOMPARE(xml.count("<z:row "), 2);
        QVERIFY(!xml.contains("q13"));
        // The text name="..." stands where a column is declared, so these comparisons pin the
        // order of the column declarations rather than that of the values in a row.
        QVERIFY(xml.indexOf("name=\"Id\"") < xml.indexOf("name=\"packId\""));
        QVERIFY(xml.indexOf("name=\"improveQuestion\"") < xml.indexOf("name=\"Reason\""));
        QVERIFY(xml.indexOf("name=\"Remark\"") < xml.indexOf("name=\"publicId\""));

        QCOMPARE(f.importFile(file.chopped(4), "E"), 2); // typed without the extension
        // The comparison holds although the ids differ, as the loop below checks, so it covers the
        // questions' content and not their identity.
        QCOMPARE(f.contents("E"), f.contents("A"));
        const QStringList firstIds = f.ids("E");
        QCOMPARE(firstIds.size(), 2);
        for (const QString& id : firstIds) {
            QCOMPARE(id.size(), 30); // a record id of its own
            QVERIFY(!f.ids("A").contains(id));
        }
        QVERIFY(firstIds[0] != firstIds[1]);
        // The parts are the very bytes, pictures included.
        QCOMPARE(OpenSQL("select improveQuestion from tb_Question where packId = 'E' and"
                         " publicId = 'pub-11'")
                     ->bytes("improveQuestion"),
                 exchange::partDocument("提高"));

        // A second import gives a second set.
        QCOMPARE(f.importFile(file, "E"), 2);
        // Four rows and four distinct ids: the second import neither replaced the first set nor
        // reused its ids.
        const QStringList allIds = f.ids("E");
        QCOMPARE(allIds.size(), 4);
        QCOMPARE(QSet<QString>(allIds.begin(), allIds.end()).size(), 4);
        QCOMPARE(f.messages.count(Kind::Error), 0);
        QCOMPARE(f.messages.count(Kind::Information), 0);
    }

    void theExportIsWellFormedXml() {
        // A missing tool fails the case instead of skipping it, so the check cannot drop out
        // unnoticed.
        if (QStandardPaths::findExecutable("xmllint").isEmpty())
            QFAIL("xmllint is missing (libxml2-utils, a test dependency)");
        Exchange f;
        const QString file = f.exportOf("A");
        QProcess lint;
        lint.start("xmllint", {"--noout", file});
        QVERIFY(lint.waitForFinished(30000));
        QCOMPARE(lint.exitCode(), 0);
        // With --noout the tool prints only complaints, so an empty error stream also rules out
        // warnings that leave the exit code at 0.
        QCOMPARE(lint.readAllStandardError(), QByteArray());
    }

    void importingIntoItsOwnPackDoublesItNextToTheSources() {
        Exchange f;
        const QString file = f.exportOf("A");
        // The file holds the ids of rows still in this pack; the import works only because each
        // row gets a new one.
        QCOMPARE(f.importFile(file, "A"), 2);
        const auto posIds =
            OpenSQL("select posId from tb_Question where packId = 'A' order by posId")
                ->texts("posId");
        // The position is copied unchanged, so each copy shares it with its source and sorts
        // beside it: "0001" twice, then "0002" twice.
        QCOMPARE(posIds, (QStringList{"0001", "0001", "0002", "0002"}));
    }

    void anEmptyPackGivesTheSchemaAndImportsNothingSilently() {
        Exchange f;
        const QString file = f.exportOf("E");
        const QByteArray xml = readFile(file);
        QVERIFY(xml.contains("RowsetSchema"));
        QVERIFY(!xml.contains("<z:row"));
        const int before = f.questionCount();
        // The file still carries the schema, so it is a valid rowset with no rows: the result is 0
        // without an error, unlike the broken files below.
        QCOMPARE(f.importFile(file, "B"), 0);
        QCOMPARE(f.questionCount(), before);
        QCOMPARE(f.messages.count(Kind::Error), 0);
        QCOMPARE(f.messages.count(Kind::Information), 0);
    }

    // Goes through the points where the user can back out, in the order they are reached, and
    // checks that the next prompt does not follow.
    void cancellingWritesAndAsksNothingMore() {
        Exchange f;
        TPackExchange::exportPack(QString()); // no focused pack: no dialog
        QCOMPARE(f.messages.count(Kind::SaveFile), 0);
        f.messages.fileAnswers << QString(); // the save dialog cancelled
        TPackExchange::exportPack("A");
        QVERIFY(f.revealed.isEmpty());
        const int before = f.questionCount();
        f.targetPack.clear(); // no target pack: no file dialog
        QCOMPARE(TPackExchange::importPack(), 0);
        QCOMPARE(f.packPrompts, 1);
        QCOMPARE(f.messages.count(Kind::OpenFile), 0);
        f.targetPack = "E";
        // No file answer is queued at this point, which the scripted service takes as a cancelled
        // dialog.
        QCOMPARE(TPackExchange::importPack(), 0); // the open dialog cancelled
        QCOMPARE(f.questionCount(), before);
        QCOMPARE(f.messages.count(Kind::Error), 0);
    }

    void aFailedExportIsShownAndNothingRevealed() {
        Exchange f;
        // The parent folders do not exist, so the file cannot be created.
        f.messages.fileAnswers << f.dir.filePath("no/such/folder/a.xml");
        TPackExchange::exportPack("A");
        QCOMPARE(f.messages.count(Kind::Error), 1);
        QVERIFY(f.messages.lastText(Kind::Error).contains("导出失败"));
        QVERIFY(f.revealed.isEmpty());
    }

    void aHandWrittenRowsetFileImports() {
        Exchange f;
        const QByteArray part = exchange::partDocument("手写的题干");
        // Written unlike the program's own export, with single-quoted attributes and upper-case
        // hex digits, so the import is shown not to depend on the exporter's exact spelling. The
        // `packId` in the row names a foreign pack and must give way to the chosen target "E".
        const QByteArray xml =
            "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'"
            " xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
            " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>\r\n"
            "<s:Schema id='RowsetSchema'><s:ElementType name='row' content='eltOnly'>\r\n"
            "<s:AttributeType name='Id'><s:datatype dt:type='string' dt:maxLength='30'/>"
            "</s:AttributeType>\r\n"
            "<s:AttributeType name='packId'><s:datatype dt:type='string'/></s:AttributeType>"
            "<s:AttributeType name='posId'><s:datatype dt:type='string'/></s:AttributeType>"
            "<s:AttributeType name='lvl'><s:datatype dt:type='i4'/></s:AttributeType>"
            "<s:AttributeType name='description'><s:datatype dt:type='string'"
            " dt:maxLength='200'/></s:AttributeType>"
            "<s:AttributeType name='question'><s:datatype dt:type='bin.hex' rs:long='true'/>"
            "</s:AttributeType>"
            // A column the question table does not have is not written anywhere.
            "<s:AttributeType name='Title'><s:datatype dt:type='string'/></s:AttributeType>"
            "<s:extends type='rs:rowbase'/></s:ElementType></s:Schema>\r\n"
            "<rs:data>\r\n<z:row Id='from-elsewhere' packId='their-pack' posId='0007' lvl='4'"
            " description='手写 &amp; 导入' Title='x' question='" +
            part.toHex().toUpper() + "'/>\r\n</rs:data>\r\n</xml>\r\n";
        QCOMPARE(f.importFile(f.writeFile("hand.xml", xml), "E"), 1);
        const auto row = OpenSQL("select * from tb_Question where packId = 'E'");
        QCOMPARE(row->recordCount(), 1);
        // The id in the file is replaced, while the position, level and description below are
        // taken over as they stand.
        QVERIFY(row->text("Id") != "from-elsewhere");
        QCOMPARE(row->text("posId"), QString("0007"));
        QCOMPARE(row->value("lvl").toInt(), 4);
        QCOMPARE(row->text("description"), QString("手写 & 导入"));
        QCOMPARE(row->bytes("question"), part);
        // A column the file does not declare stays null and is not filled with an empty value.
        QVERIFY(row->value("answer").isNull());
        QCOMPARE(f.messages.count(Kind::Error), 0);
        QCOMPARE(f.messages.count(Kind::Information), 0);
    }

    // Each row pairs a file with a piece of text the error message must contain, which shows that
    // the import failed for the intended reason and not for some other one.
    void brokenFilesWriteNothing_data() {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<QString>("message");
        const QByteArray head =
            "<xml xmlns:s='uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882'"
            " xmlns:dt='uuid:C2F41010-65B3-11d1-A29F-00AA00C14882'"
            " xmlns:rs='urn:schemas-microsoft-com:rowset' xmlns:z='#RowsetSchema'>"
            "<s:Schema id='RowsetSchema'><s:ElementType name='row'>"
            "<s:AttributeType name='description'/>"
            "<s:AttributeType name='question'><s:datatype dt:type='bin.hex'/></s:AttributeType>"
            "</s:ElementType></s:Schema><rs:data>";
        // Put ahead of the broken row in several files: a question already read correctly must not
        // remain in the store when a later one fails.
        const QByteArray good = "<z:row description='first'/>";
        const QByteArray tail = "</rs:data></xml>";
        QTest::newRow("not XML") << QByteArray("Id;packId\n1;2\n") << "XML";
        QTest::newRow("XML that is no rowset")
            << QByteArray("<?xml version='1.0'?><xml><items/></xml>") << "不是记录集";
        // Three hex digits do not make whole bytes, as each byte needs two.
        QTest::newRow("odd bin.hex") << head + good + "<z:row question='ABC'/>" + tail << "bin.hex";
        // The text stops in the middle of a tag, as a file cut off while being copied would.
        QTest::newRow("truncated after a good row") << head + good + "<z:row descr"
                                                    << "不完整";
        // The entity is never declared, so the reader itself rejects the file as XML.
        QTest::newRow("an entity") << head + good + "<z:row description='&xxe;'/>" + tail << "XML";
        // Here the entity is declared, but the message must name the DTD: the file is refused for
        // having one, whatever the entity points to.
        QTest::newRow("a DTD") << "<!DOCTYPE xml [<!ENTITY xxe SYSTEM 'file:///etc/passwd'>]>" +
                                      head + good + "<z:row description='&xxe;'/>" + tail
                               << "DTD";
        // Ten hex digits give five whole bytes, so the bin.hex decoding succeeds and the failure
        // has to come from the check of the part itself.
        QTest::newRow("a damaged part document")
            << head + good + "<z:row question='4B58504401'/>" + tail << "question 部分已损坏";
    }

    void brokenFilesWriteNothing() {
        QFETCH(QByteArray, file);
        QFETCH(QString, message);
        Exchange f;
        const int before = f.questionCount();
        QCOMPARE(f.importFile(f.writeFile("broken.xml", file), "E"), 0);
        QCOMPARE(f.questionCount(), before);
        QCOMPARE(f.messages.count(Kind::Error), 1);
        const QString shown = f.messages.lastText(Kind::Error);
        QVERIFY2(shown.startsWith("导入失败，题库没有改变") && shown.contains(message),
                 qPrintable(shown));
        // No transaction was left open: the next write is committed, as a second connection
        // sees.
        QVERIFY(!f.dm->conMain->inTransaction());
        ExecSQL("insert into tb_Question (Id, packId) values ('after', 'E')");
        // A separate connection to the same store file, opened with the same key, sees only what
        // has been committed.
        Connection other;
        other.setDatabase(f.storePath);
        other.setKey(storeKey());
        Query seen(&other);
        seen.open("select Id from tb_Question where packId = 'E'");
        // Finding "after" alone also shows that no row of the broken file reached the pack.
        QCOMPARE(seen.texts("Id"), QStringList{"after"});
    }

    // The navigation exports its focused pack and, after an import, reloads packs and
    // questions, also when nothing was imported.
    void theNavigationsActionsUseTheFocusedPackAndReload() {
        Exchange f;
        // Set before the navigation loads its data, so that it comes up with pack A focused, as
        // checked below.
        IniOptions->ConstCurFenLeiID = "cA";
        IniOptions->ConstCurMuLuID = "A";
        TfraBank_Nav nav;
        QList<SqlCondition> conditions;
        connect(&nav, &TfraBank_Nav::OnGetQuestions,
                [&](const SqlCondition& c) { conditions << c; });
        // addPlugins fills this set and setPlugins hands it to the navigation, both before the
        // layout is built; the two actions are then expected to be enabled.
        TfraBank_Nav::Plugins plugins;
        TPackExchange::addPlugins(&nav, plugins);
        nav.setPlugins(plugins);
        nav.InitNavLayout();
        nav.GetNavData();
        QVERIFY(nav.actPack_Export->isEnabled());
        QVERIFY(nav.actPack_Import->isEnabled());
        QCOMPARE(nav.treeLstMuLu->focusedId(), QString("A"));

        const QString file = f.dir.filePath("nav.xml");
        f.messages.fileAnswers << f.dir.filePath("nav"); // the default extension is added
        nav.actPack_Export->trigger();
        QCOMPARE(f.revealed, QStringList{file});
        QCOMPARE(readFile(file).count("<z:row "), 2);

        // Drops the requests made while loading, so that each import below accounts for exactly
        // one more.
        conditions.clear();
        f.targetPack = "E";
        f.messages.fileAnswers << file;
        nav.actPack_Import->trigger();
        QCOMPARE(f.ids("E").size(), 2);
        QCOMPARE(conditions.size(), 1);
        // Without a target pack nothing is imported, yet the questions are requested again.
        f.targetPack.clear();
        nav.actPack_Import->trigger();
        QCOMPARE(conditions.size(), 2);
        QCOMPARE(f.messages.count(Kind::Error), 0);
        QCOMPARE(f.messages.count(Kind::Information), 0); // the navigation says nothing
    }

    void theTileImportsWithTheTilesHiddenAndSaysSo() {
        Exchange f;
        const QString file = f.exportOf("A");
        TfrmVarnokMain window;
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QVERIFY(window.tileItemImportData->isEnabled());
        bool tilesHidden = false;
        // Takes the place of the fixture's hook because it runs in the middle of the import, the
        // moment at which the tiles have to be hidden. By the time click returns they are visible
        // again.
        TPackExchange::selectPackId = [&] {
            tilesHidden = !window.tileCtrlMain->isVisible();
            return QString("E");
        };
        f.messages.fileAnswers << file;
        window.tileItemImportData->click();
        QVERIFY(tilesHidden);
        QVERIFY(window.tileCtrlMain->isVisible());
        QCOMPARE(f.ids("E").size(), 2);
        QCOMPARE(f.messages.count(Kind::Information), 1);
        QCOMPARE(f.messages.lastText(Kind::Information), QString("导入成功！"));

        // An empty file: no message.
        const QString empty = f.exportOf("no-such-pack");
        // The export just made left its own save dialog in the records; without clearing them the
        // count below would not be one.
        f.messages.clear();
        f.messages.fileAnswers << empty;
        window.tileItemImportData->click();
        QCOMPARE(f.messages.records.size(), 1); // the open dialog only
        QVERIFY(window.tileCtrlMain->isVisible());
    }
};

QTEST_MAIN(TestPackExchange)
#include "test_pack_exchange.moc"

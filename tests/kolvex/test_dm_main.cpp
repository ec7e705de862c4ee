/*
 * Checks the data module's start-up, its shutdown and the store, skin and filter helpers around
 * it, against a program folder prepared by DataModuleFixture. A test calls DataModuleCreate for
 * the full start-up, or connectOnly when it needs no more than the store, before using OpenSQL,
 * ExecSQL or GetChildIds. Start-up fills shared globals such as CurStudent, FieldLabels and
 * IniOptions, so changes to files or the environment have to be made before it, and changes to
 * settings after it. Messages to the user are collected in the fixture and counted.
 */
#include "../support/DataModuleFixture.h"

#include "GridView.h"
#include "PickListModel.h"
#include "uWinPublic.h"

#include <QComboBox>
#include <QLineEdit>
#include <QtTest>

using dataset::DatabaseError;
using dataset::Query;

using Kind = MessageService::Kind;

class TestDmMain : public QObject {
    Q_OBJECT

    static QByteArray fileBytes(const QString& path) {
        // A missing file and an empty one both give an empty array, so callers that care about the
        // difference also check QFile::exists.
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }
    static void writeFile(const QString& path, const QByteArray& bytes) {
        // The file is closed when this object goes out of scope, so the bytes are written out
        // before the caller starts the module.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(bytes);
    }

private slots:
    // Start-up opens the shipped store, fills the pick lists and knows the public bank.
    void startupOpensTheStore() {
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        QCOMPARE(f.messages.records.size(), 0);
        QCOMPARE(AppPath, ProgramFolder::path());
        QVERIFY(f.dm->conMain->isOpen());
        QVERIFY(f.dm->qryBan->isOpen());
        QCOMPARE(f.dm->lookupItemBanJi->items(), QStringList({"小6.2"}));
        QCOMPARE(f.dm->cbbItemNianJi->items().first(), QString("小1"));
        QCOMPARE(f.dm->cbbItemXueQi->items(), QStringList({"上学期", "寒假", "下学期", "暑假"}));
        QCOMPARE(f.dm->cbbItemDifficulty->items().size(), 5);
        QCOMPARE(f.dm->cbbItemQuesTypes->items(), QStringList({"填空", "解答", "选择", "计算"}));
        QCOMPARE(f.dm->cbbItemXingBie->items(), QStringList({"男", "女"}));
        QCOMPARE(CaptureState, 0);
        // A failed QVERIFY leaves the test, so the lines below never dereference a null pointer.
        QVERIFY(CurStudent);
        QVERIFY(CurStudent->IsPublic());
        QVERIFY(CurStudent->Exist());
        QCOMPARE(CurStudent->CurPackId(), QString("2015060517004210127C96FDDC9964"));
        QCOMPARE(IniOptions->BackupLastDate, QDate::currentDate().toString("yyyy-MM-dd"));
        QCOMPARE(IniOptions->DSServerConPassword, QString("test"));
        QVERIFY(FieldLabels.contains("XingMing=姓名"));
        QVERIFY(!LocalIP.isEmpty());
        // Without word completion this is a null pointer and not an empty list, so code that uses
        // it has to test the pointer first.
        QVERIFY(BaseWords == nullptr);
        // The public bank's current pack is in the store.
        const auto pack =
            OpenSQL("select Title from tb_Pack where Id = ?", {CurStudent->CurPackId()});
        QCOMPARE(pack->recordCount(), 1);
    }

    // Every broken store gives one clear Chinese error, creates or changes no file, and leaves
    // every store function refusing with a message; the rest of the start-up still runs.
    void brokenStoreIsReportedAndNothingIsCreated_data() {
        // The wrong key and the damaged file expect the same text, so the message does not tell
        // the two apart.
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("expected");
        QTest::newRow("wrong key") << "wrongkey"
                                   << "密钥不正确";
        QTest::newRow("missing file") << "missing"
                                      << "不存在";
        QTest::newRow("damaged file") << "damaged"
                                      << "密钥不正确";
        QTest::newRow("empty file") << "empty"
                                    << "是空的";
    }
    void brokenStoreIsReportedAndNothingIsCreated() {
        QFETCH(QString, kind);
        QFETCH(QString, expected);
        // Passing false leaves the store file out of the folder.
        DataModuleFixture f(kind != "missing");
        // Set after the fixture is built and before start-up, so that start-up works with this
        // key.
        if (kind == "wrongkey")
            qputenv("KOLVEX_STORE_KEY", "quillmar5097126450917264503972164");
        if (kind == "damaged") {
            QByteArray bytes = fileBytes(f.storePath);
            // Exactly as many bytes go in as come out, so the file keeps its size and only its
            // first 2048 bytes are ruined.
            bytes.replace(0, 2048, QByteArray(2048, '\x5a'));
            writeFile(f.storePath, bytes);
        }
        if (kind == "empty")
            writeFile(f.storePath, {});
        // Taken after the damage is done, so the later comparison shows whether start-up itself
        // touched the file.
        const QByteArray before = fileBytes(f.storePath);

        f.dm->DataModuleCreate();
        // One message in total, although several parts of the start-up need the store.
        QCOMPARE(f.messages.count(Kind::Error), 1);
        const QString text = f.messages.lastText(Kind::Error);
        QVERIFY2(text.contains(expected), qPrintable(text));
        QVERIFY(text.contains("Varnok_SV5.db"));
        // The message names the file but must not show the store key.
        QVERIFY(!text.contains(qgetenv("KOLVEX_STORE_KEY")));
        // SQLite by default creates a missing database when it is opened, so this would fail if
        // the open did not rule that out. For the missing file the byte comparison below has only
        // empty arrays to compare.
        QCOMPARE(QFile::exists(f.storePath), kind != "missing");
        QCOMPARE(fileBytes(f.storePath), before);
        // Nothing that later Parts use is missing.
        QVERIFY(CurStudent);
        QVERIFY(CurStudent->IsPublic());
        // This list is filled although the store is closed.
        QCOMPARE(f.dm->cbbItemNianJi->items().size(), 14);
        QVERIFY(!FieldLabels.isEmpty());
        // Store functions refuse with the reason.
        QVERIFY(!f.dm->checkStore());
        // checkStore shows a second message and returns false, whereas OpenSQL and ExecSQL below
        // throw and leave the reporting to their caller.
        QCOMPARE(f.messages.count(Kind::Error), 2);
        QVERIFY_THROWS_EXCEPTION(DatabaseError, OpenSQL("select * from tb_Ban"));
        QVERIFY_THROWS_EXCEPTION(DatabaseError, ExecSQL("delete from tb_Ban"));
        QCOMPARE(QFile::exists(f.storePath), kind != "missing");
    }

    // Skin and field labels are cosmetic: their failure never keeps the store closed.
    void cosmeticFailuresKeepTheStore() {
        DataModuleFixture f;
        QFile::remove(f.dir.filePath("fields.txt"));
        f.options.LoadFromFile(f.dir.filePath("conf_sv5.ini"));
        // Leaves a single setting that names a skin this test never creates. The name is expected
        // to survive the failed load and not be reset.
        writeFile(f.dir.filePath("conf_sv5.ini"), "[System]\nSkin=Nope.qss\n");
        f.dm->DataModuleCreate();
        QCOMPARE(f.messages.count(Kind::Error), 0);
        QVERIFY(f.dm->qryBan->isOpen());
        QVERIFY(CurStudent && CurStudent->Exist());
        QVERIFY(FieldLabels.isEmpty());
        QCOMPARE(IniOptions->SystemSkin, QString("Nope.qss"));
    }

    void skinsAreStyleSheets() {
        DataModuleFixture f;
        f.connectOnly();
        QVERIFY(f.dm->LoadSkin(TdmMain::defaultSkinName()));
        QVERIFY(qApp->styleSheet().contains("QPushButton"));
        QDir(f.dir.path()).mkpath("custom");
        writeFile(f.dir.filePath("custom/Green.qss"), "QWidget { color: green; }");
        // LoadSkin finds the file in the custom folder by its bare name, applies it unchanged and
        // records the name in the settings.
        QVERIFY(f.dm->LoadSkin("Green.qss"));
        QCOMPARE(qApp->styleSheet(), QString("QWidget { color: green; }"));
        QCOMPARE(IniOptions->SystemSkin, QString("Green.qss"));
        // A missing skin returns false but does not leave the green sheet in place: the sheet that
        // follows has the QPushButton rules again.
        QVERIFY(!f.dm->LoadSkin("Gone.qss"));
        QVERIFY(qApp->styleSheet().contains("QPushButton"));
        // The style sheet belongs to the application object, which all tests share, so it is
        // cleared for the ones that follow.
        qApp->setStyleSheet({});
    }

    // A backup or restore closes conMain; the next use opens it again with the store key.
    void closedStoreReopensWithItsKey() {
        // The store is closed before each of the three ways in, OpenSQL, ExecSQL and checkStore,
        // because each has to reopen it without help.
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        f.dm->conMain->close();
        QVERIFY(!f.dm->conMain->isOpen());
        const auto rows = OpenSQL("select count(*) as n from tb_Category");
        QCOMPARE(rows->value("n").toInt(), 2);
        f.dm->conMain->close();
        // Sets the column to its own value, so the data stays as it was while the result still
        // counts the one row.
        QCOMPARE(ExecSQL("update tb_Ban set BanJi = BanJi"), 1);
        f.dm->conMain->close();
        QVERIFY(f.dm->checkStore());
    }

    void openSqlOnAnEmptyTable() {
        DataModuleFixture f;
        f.connectOnly();
        // No rows is a normal result: the query comes back open with a count of 0 and no
        // exception.
        const auto rows = OpenSQL("select * from tb_XueSheng");
        QVERIFY(rows->isOpen());
        QCOMPARE(rows->recordCount(), 0);
    }

    void valueWithAQuoteIsStoredExactly() {
        DataModuleFixture f;
        f.connectOnly();
        // Holds both kinds of quote, a comment mark and a complete drop statement. Bound as a
        // parameter it remains a single value, both when stored and when searched for.
        const QString title = "It's 小5'下学期\" -- '); drop table tb_Pack; --";
        QCOMPARE(ExecSQL("insert into tb_Pack (Id, PID, cateId, Title) values (?, '-1', ?, ?)",
                         {"p1", "c1", title}),
                 1);
        const auto rows = OpenSQL("select * from tb_Pack where Title = ?", {title});
        QCOMPARE(rows->recordCount(), 1);
        QCOMPARE(rows->text("title"), title);
    }

    void getChildIds_data() {
        QTest::addColumn<QString>("rows"); // id:parent pairs, in insert order
        QTest::addColumn<QString>("root");
        QTest::addColumn<bool>("quote");
        QTest::addColumn<QStringList>("expected");
        // The root has no row of its own, yet it heads the result. Children follow depth first, so
        // a1 and a2 come before b, and x under another parent is left out.
        const QString tree = "a:root b:root a1:a a2:a x:other";
        QTest::newRow("leaf") << tree << "a1" << false << QStringList{"a1"};
        QTest::newRow("tree, depth first")
            << tree << "root" << false << QStringList{"root", "a", "a1", "a2", "b"};
        // s is listed as its own child. It must be taken once only, or the walk would never end.
        QTest::newRow("own parent") << "s:s t:s"
                                    << "s" << false << QStringList{"s", "t"};
        // From m the walk reaches n, whose children are m and k. As m was already taken, only k is
        // added and the walk stops.
        QTest::newRow("two-pack cycle") << "m:n n:m k:n"
                                        << "m" << false << QStringList{"m", "n", "k"};
        QTest::newRow("quoted") << "c:20150605213110066EDE3B448EDC84"
                                << "20150605213110066EDE3B448EDC84" << true
                                << QStringList{"'20150605213110066EDE3B448EDC84'", "'c'"};
        // The apostrophe is doubled so that the quoted id can stand in an SQL list.
        QTest::newRow("inner quote doubled") << "o'k:r"
                                             << "r" << true << QStringList{"'r'", "'o''k'"};
    }
    void getChildIds() {
        QFETCH(QString, rows);
        QFETCH(QString, root);
        QFETCH(bool, quote);
        QFETCH(QStringList, expected);
        DataModuleFixture f;
        f.connectOnly();
        for (const QString& pair : rows.split(' ')) {
            const QStringList parts = pair.split(':');
            ExecSQL("insert into tb_Pack (Id, PID) values (?, ?)", {parts[0], parts[1]});
        }
        // The caller names the parent column "PId"; the table says "PID".
        QCOMPARE(GetChildIds("Id", "PId", "tb_Pack", root, quote), expected);
    }

    // Table and column names cannot be bound as parameters, so names the store does not know are
    // refused with an exception before they become part of a statement.
    void getChildIdsTakesOnlyTheStoresNames_data() {
        QTest::addColumn<QString>("idField");
        QTest::addColumn<QString>("parentField");
        QTest::addColumn<QString>("table");
        // This table exists in every SQLite database, so being present in the file is not enough
        // to be accepted.
        QTest::newRow("unknown table") << "Id"
                                       << "PID"
                                       << "sqlite_master";
        QTest::newRow("statement as table") << "Id"
                                            << "PID"
                                            << "tb_Pack; drop table tb_Ban";
        // Pasted into a where clause, this name would make the condition true for every row.
        QTest::newRow("unknown column") << "Id"
                                        << "1=1 or PID"
                                        << "tb_Pack";
    }
    void getChildIdsTakesOnlyTheStoresNames() {
        QFETCH(QString, idField);
        QFETCH(QString, parentField);
        QFETCH(QString, table);
        DataModuleFixture f;
        f.connectOnly();
        QVERIFY_THROWS_EXCEPTION(DatabaseError,
                                 GetChildIds(idField, parentField, table, "r", false));
        // The table named in the drop statement still has its row.
        QCOMPARE(OpenSQL("select count(*) as n from tb_Ban")->value("n").toInt(), 1);
    }

    void initConstFollowsTheSettings() {
        DataModuleFixture f(true,
                            "insert into TB_Word (oText) values ('zebra'), ('apple'), ('mango');");
        f.dm->DataModuleCreate();
        // The table has words, but start-up leaves them unloaded. The list appears only after
        // QuestionAutoComplete is set and InitConst runs again.
        QVERIFY(BaseWords == nullptr);
        QComboBox subject;
        f.dm->cbbItemXueKe->bindComboBox(&subject);
        subject.setCurrentText("物理");
        // Created after the choice of 物理, so that change is not counted. Replacing the list under
        // the combo box must then keep the text and emit no index change.
        QSignalSpy changed(&subject, &QComboBox::currentIndexChanged);
        IniOptions->ConstRuXueFS = "";
        IniOptions->ConstXueKe = "化学,物理";
        IniOptions->QuestionAutoComplete = true;
        f.dm->InitConst();
        // Splitting an empty string in Qt gives one empty entry, so an empty setting needs its own
        // handling to end up as an empty list. The field then accepts free text.
        QCOMPARE(f.dm->cbbItemRuXueFS->items(), QStringList());
        QCOMPARE(f.dm->cbbItemRuXueFS->entry(), PickListModel::Entry::FreeText);
        QCOMPARE(subject.currentText(), QString("物理"));
        QCOMPARE(changed.count(), 0);
        QVERIFY(BaseWords);
        // Looked up as "otext" in the statement, "oText" in the table.
        QCOMPARE(*BaseWords, QStringList({"apple", "mango", "zebra"}));
    }

    void newStudentRowsAndPinYin() {
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        IniOptions->ConstCurBanJi = "初2.3";
        Query* q = f.dm->qryXueSheng;
        q->open();
        q->append();
        // The id and the class are filled in by append, before anything is posted.
        QCOMPARE(q->text("Id").size(), 30);
        QCOMPARE(q->text("BanJi"), QString("初2.3"));
        q->setValue("XingMing", "张三");
        q->post();
        // Worked out from the name when the row is posted: 张三 gives ZS.
        QCOMPARE(q->text("PinYin"), QString("ZS"));
        const QString id = q->text("Id");
        // Clearing the name must not clear the initials derived from it earlier.
        q->setValue("XingMing", "");
        q->post();
        const auto row = OpenSQL("select PinYin, BanJi from tb_XueSheng where Id = ?", {id});
        QCOMPARE(row->text("PinYin"), QString("ZS"));
        QCOMPARE(row->text("BanJi"), QString("初2.3"));
    }

    void examPaperPostUpdatesTheSettings_data() {
        QTest::addColumn<QString>("subject");
        QTest::addColumn<QVariant>("duration");
        QTest::addColumn<QString>("expectedSubject");
        QTest::addColumn<int>("expectedDuration");
        QTest::newRow("both") << "物理" << QVariant(45) << "物理" << 45;
        // The empty subject leaves the setting at 数学, while the duration given as text is
        // converted to 60.
        QTest::newRow("empty subject") << "" << QVariant("60") << "数学" << 60;
        // Text that is not a number leaves the duration at 90, as does the missing value in the
        // next row.
        QTest::newRow("not a number") << "化学" << QVariant("abc") << "化学" << 90;
        QTest::newRow("no duration") << "英语" << QVariant() << "英语" << 90;
    }
    void examPaperPostUpdatesTheSettings() {
        QFETCH(QString, subject);
        QFETCH(QVariant, duration);
        QFETCH(QString, expectedSubject);
        QFETCH(int, expectedDuration);
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        Query* q = f.dm->qryPaper;
        q->open();
        q->append();
        q->setValue("id", NewId());
        q->setValue("XueKe", subject);
        q->setValue("duration", duration);
        q->post();
        QCOMPARE(IniOptions->ExamPaperCurXueKe, expectedSubject);
        QCOMPARE(IniOptions->ExamPaperCurDuration, expectedDuration);
        QCOMPARE(IniOptions->ExamPaperCurNianJi, QString("小4"));
    }

    void fieldLabelsInEveryEncoding_data() {
        QTest::addColumn<QByteArray>("bytes");
        // The quotes and blanks belong to the label and must come through unchanged, and the final
        // line break must not add a third entry.
        const QString text = "XingMing=姓名\r\nSome Field=\"带 空格\" 标签\r\n";
        QTest::newRow("utf-8 with mark") << QByteArray("\xef\xbb\xbf") + text.toUtf8();
        QTest::newRow("utf-8 without mark") << text.toUtf8();
        QByteArray utf16("\xff\xfe");
        // Appends the two bytes of each character in the machine's own order, which agrees with
        // the FF FE mark on a little-endian machine.
        for (QChar c : text)
            utf16 += QByteArray(reinterpret_cast<const char*>(&c), 2);
        QTest::newRow("utf-16 with mark") << utf16;
        // 姓名 and 带 空格 标签 in GBK.
        QTest::newRow("gbk") << QByteArray("XingMing=\xd0\xd5\xc3\xfb\r\nSome Field=\"\xb4\xf8 "
                                           "\xbf\xd5\xb8\xf1\" \xb1\xea\xc7\xa9\r\n");
    }
    void fieldLabelsInEveryEncoding() {
        QFETCH(QByteArray, bytes);
        DataModuleFixture f;
        writeFile(f.dir.filePath("fields.txt"), bytes);
        f.dm->DataModuleCreate();
        QCOMPARE(FieldLabels, QStringList({"XingMing=姓名", "Some Field=\"带 空格\" 标签"}));
    }

    void settingsAreSavedAtTheEnd() {
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        IniOptions->ConstCurBanJi = "高1.1";
        f.dm->DataModuleDestroy();
        // Looks for the raw bytes, so the class name has to be in the file as plain UTF-8 and not
        // as escape codes.
        QVERIFY(fileBytes(f.dir.filePath("conf_sv5.ini")).contains("高1.1"));
        QCOMPARE(f.messages.count(Kind::Error), 0);
    }

    void failedSaveNamesTheFile() {
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        // Meant to put a folder with something in it where the settings file belongs, so the save
        // cannot write or replace it. It comes after start-up so that only the save is affected.
        QDir(f.dir.path()).mkpath("conf_sv5.ini/blocked");
        f.dm->DataModuleDestroy();
        QCOMPARE(f.messages.count(Kind::Error), 1);
        QVERIFY(f.messages.lastText(Kind::Error).contains("conf_sv5.ini"));
    }

    void gridFilterHelpers() {
        DataModuleFixture f;
        f.dm->DataModuleCreate();
        f.dm->qryCategory->open();
        GridView view;
        f.dm->setupCategoryView(&view, f.dm->dsCategory);
        view.resize(600, 300);
        view.show();
        QCOMPARE(view.shownRowCount(), 2);
        QLineEdit search;
        search.setText("物");
        f.dm->viewFilterEnable(&view, "title", &search);
        // Only one of the two titles contains 物. The focus has to be on that row, because the next
        // check reads the focused record.
        QCOMPARE(view.shownRowCount(), 1);
        QCOMPARE(view.displayText(view.focusedRecord(), view.columnOfField("title")),
                 QString("小5下学期物理"));
        QVERIFY(view.grab().save(QDir::temp().filePath("kx_category_view.png")));

        QComboBox lookup;
        // A combo box that is not editable can show only its own items, and this one has none, so
        // the title could not be put into it.
        lookup.setEditable(true);
        // Lifts the filter and hands the title of the focused record to the combo box.
        f.dm->viewFilterDisable(&view, &lookup);
        QCOMPARE(lookup.currentText(), QString("小5下学期物理"));
        QCOMPARE(view.shownRowCount(), 2);

        // Blanks alone count as no filter: the box is emptied and both rows stay visible.
        search.setText("   ");
        f.dm->viewFilterEnable(&view, "title", &search);
        QCOMPARE(search.text(), QString());
        QCOMPARE(view.shownRowCount(), 2);
    }
};

// The tests use widgets and the application style sheet, so main() needs a QApplication, which
// QTEST_MAIN creates when Qt Widgets is in use.
QTEST_MAIN(TestDmMain)
#include "test_dm_main.moc"

/*
 * Runs Qt tests of bringing an old-format database, packed in a zip archive, into the current
 * store. Most tests build a small old database in a staging folder, zip it, hand it to TImportV4
 * and then compare row counts, column values, messages and files with the state before. The
 * fixture, clock, host widget, style and progress window are set up anew around each test, and the
 * helpers depend on them. Failure cases take the same path with one thing broken and expect
 * unchanged counts. The last tests call the category, pack and plan classes directly, without an
 * archive.
 */
#include "../support/DataModuleFixture.h"
#include "../support/FolderSnapshot.h"
#include "../support/RawZip.h"

#include "PartEditor.h"
#include "PartItems.h"
#include "PartStyle.h"
#include "ShortDateFormat.h"
#include "Statement.h"
#include "ZipArchive.h"
#include "uBackup.h"
#include "uCLS_Category.h"
#include "uCLS_Pack.h"
#include "uCLS_Plan.h"
#include "uFraQuestionItem.h"
#include "uImportV4.h"
#include "uPublic_Progress.h"

#include <QBuffer>
#include <QLabel>
#include <QPainter>
#include <QTest>
#include <QTextDocument>

using dataset::Connection;
using dataset::createStore;
using dataset::storeKey;

namespace {

// The fixed time that init() gives to TBackup::now, so that a test can work out the name of the
// safety archive with archiveName(kWhen).
const QDateTime kWhen(QDate(2015, 6, 5), QTime(21, 31, 8));

// OldDatabase::build() edits this text by exact match on "create table JiHua" and "pic_DaAn blob".
// If the spacing or case of those pieces changes, the replacement does nothing and the failure
// case imports a complete database.
const QString kSchemaV4 = QStringLiteral(
    "create table FenLei (FenLeiId text primary key, MingCheng text, NianJi text, XueKe text,"
    " XueQi text);"
    "create table JieGou (JieGouId text primary key, FenLeiId text, PId text, JieGou text);"
    "create table TiMu (TiMuId text primary key, JieGouId text, Description text,"
    " ChuCuo integer, TiXing text, BeiZhu text, NeiRong_TiMu text, NeiRong_DaAn text,"
    " NeiRong_Annex text, pic_TiMu blob, pic_DaAn blob, Pic_Annex blob);"
    "create table JiHua (JiHuaId text primary key, MingCheng text, RiQi datetime, IDS text);");

QByteArray encoded(const QImage& image, const char* format) {
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

// The sizes passed in differ from picture to picture (40x30, 64x48, 20x10), so a test can tell
// from the size alone which picture arrived in a part.
QImage pattern(int w, int h, QRgb ink) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 2, QColor(ink));
    return image;
}

// The table name is pasted into the statement, so pass only fixed names, as the callers here do.
int rows(const QString& table) {
    return OpenSQL(QStringLiteral("select * from %1").arg(table))->recordCount();
}

// Row counts of the four tables an import writes to. Taken before and after a run, they show in
// one comparison whether rows were added or left behind.
struct Counts {
    int categories, packs, questions, plans;
    bool operator==(const Counts& o) const {
        return categories == o.categories && packs == o.packs && questions == o.questions &&
               plans == o.plans;
    }
};
Counts counts() {
    return {rows("tb_Category"), rows("tb_Pack"), rows("tb_Question"), rows("tb_plan")};
}
// QCOMPARE finds this overload through the argument's namespace and prints its text when two
// Counts differ. The test framework frees the result with delete[], so it must come from
// QTest::toString or another new[] allocation.
char* toString(const Counts& c) {
    return QTest::toString(QString("%1 categories, %2 packs, %3 questions, %4 plans")
                               .arg(c.categories)
                               .arg(c.packs)
                               .arg(c.questions)
                               .arg(c.plans));
}

// The old version's database of the import cases: 3 categories, 5 directories (one below
// another), 6 questions with a directory and 2 without, 2 plans.
struct OldDatabase {
    QString path;
    QString variant;

    // Writes the database to path. The variant names the one thing to leave out: "no JiHua" and
    // "no pic_DaAn" change the schema, "empty FenLei" skips the category rows, and other text,
    // including none, gives the full set.
    void build() {
        QString schema = kSchemaV4;
        // Renaming the table keeps the schema valid while the name the import looks for is gone.
        // The JiHua inserts further down are skipped for the same variant, since they would have
        // no table to go to.
        if (variant == "no JiHua")
            schema.replace("create table JiHua", "create table JiHuaX");
        // The column is renamed, not dropped, so TiMu keeps twelve columns and the insert with
        // twelve placeholders still fits.
        if (variant == "no pic_DaAn")
            schema.replace("pic_DaAn blob", "pic_Other blob");
        createStore(path, storeKey(), {schema});
        Connection con;
        con.setDatabase(path);
        con.setKey(storeKey());
        if (variant != "empty FenLei") {
            con.exec("insert into FenLei values ('c1', '初一数学', '初一', '数学', '上学期')");
            con.exec("insert into FenLei values ('c2', '初二物理', '初二', '物理', '下学期')");
            con.exec("insert into FenLei values ('c3', '初三化学', '初三', '化学', '上学期')");
        }
        // These rows go in even when FenLei is empty, which the schema allows because it declares
        // no foreign keys. They then refer to categories c1 to c3 that do not exist.
        con.exec("insert into JieGou values ('p1', 'c1', '-1', '第一章')");
        con.exec("insert into JieGou values ('p2', 'c1', 'p1', '第一节')");
        con.exec("insert into JieGou values ('p3', 'c2', '-1', '力学')");
        // The parent '0' is a second way to mark a root, next to '-1'. The import is expected to
        // carry it over unchanged.
        con.exec("insert into JieGou values ('p4', 'c2', '0', '光学')");
        con.exec("insert into JieGou values ('p5', 'c3', '-1', '元素')");
        // The values are matched by position, so their order must follow the columns of TiMu: id,
        // directory, description, error count, type, remark, three texts, three pictures.
        const QString sql = "insert into TiMu values (?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?)";
        const QVariant none;
        const QByteArray png = encoded(pattern(40, 30, qRgb(200, 0, 0)), "PNG");
        const QByteArray jpeg = encoded(pattern(64, 48, qRgb(0, 0, 200)), "JPEG");
        const QByteArray bmp = encoded(pattern(20, 10, qRgb(0, 150, 0)), "BMP");
        con.exec(sql, {"t1", "p1", "只有文字", 1, "选择题", "备注一", "题干文字", "答案文字",
                       "", none, none, none});
        con.exec(sql, {"t2", "p2", "只有图片", 1, "填空题", "", "", "", "", png, none, none});
        con.exec(sql, {"t3", "p2", "文字和图片", 2, "解答题", "", "看图", "", "", jpeg, bmp, none});
        con.exec(sql, {"t4", "p3", "错两次", 2, "", "", "第四题", "", "错因", none, none, png});
        con.exec(sql, {"t5", "p4", "五", 3, "", "", "第五题", "", "", none, none, none});
        // The Windows line ending is deliberate: the part test expects "第六题\n第二行", one line break
        // and no carriage return. The error count 0 also checks that a zero arrives as "0".
        con.exec(sql, {"t6", "p5", "六", 0, "", "", "第六题\r\n第二行", "", "", none, none, none});
        // t7 has '-1' as its directory and t8 an empty one. Both are to be left out and counted,
        // which gives the "2 道题目" in the success message and 6 questions out of 8.
        con.exec(sql, {"t7", "-1", "没有目录", 1, "", "", "x", "", "", none, none, none});
        con.exec(sql, {"t8", "", "目录为空", 1, "", "", "y", "", "", none, none, none});
        if (variant != "no JiHua") {
            con.exec("insert into JiHua values ('j1', '期中复习', '2015-04-01 08:30:00', ?)",
                     {"'t1','t3'"});
            con.exec("insert into JiHua values ('j2', '期末复习', ?, ?)",
                     {42170.5, "'t2'"}); // a day count: 2015-06-15 12:00
        }
    }
};

} // namespace

// Qt Test runs the private slots in turn, with init() and cleanup() around each test and each data
// row. Slots ending in _data fill the table for the test of the same name.
class TestImportV4 : public QObject {
    Q_OBJECT

    std::unique_ptr<DataModuleFixture> fx;
    std::unique_ptr<TfrmPublic_Progress> progress;
    std::unique_ptr<QWidget> host;
    std::unique_ptr<PartStyle> style;
    QStringList progressShown; // the hint of each showing of the progress window
    QString backups;
    // Lives as long as the test object, so its files outlast a single test. It lies outside the
    // fixture's folder, which keeps the test archives out of the folder snapshots.
    QTemporaryDir staging;

    // Notes the hint at the moment the window is shown, so the text must be set before showing. A
    // step that only changes the text of a visible window adds no entry. Returning false lets the
    // window handle the event as usual.
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == progress.get() && event->type() == QEvent::Show)
            progressShown << progress->lblHint->text();
        return false;
    }

    // Builds the database afresh and zips it, returning the archive's path. The database file
    // stays in the staging folder, and the "bad picture" case relies on that to alter it and zip
    // it again.
    QString oldArchive(const QString& variant = {}, const QString& name = "v4.zip") {
        OldDatabase old{staging.filePath("Quorvan_Varnok_V4.db"), variant};
        // The staging folder is shared by all tests, so the file of an earlier call, perhaps of
        // another variant, has to go before the tables are created.
        QFile::remove(old.path);
        old.build();
        const QString archive = staging.filePath(name);
        ZipArchive::writeSingleFile(old.path, archive);
        return archive;
    }

    // Clears the recorded hints and messages first, so that what a test checks afterwards comes
    // from the latest run, even when it imports twice.
    bool import(const QString& archive) {
        progressShown.clear();
        fx->messages.clear();
        return TImportV4(host.get(), style.get()).Run(archive);
    }

    // Loads a question into an item whose parent is the host widget. Callers hold it in a
    // unique_ptr, so it is deleted before the host and leaves the host's child list by itself. The
    // layout is set up before the data are loaded into it.
    TfraQuestionItem* loaded(const QString& id) {
        auto* item = new TfraQuestionItem(host.get());
        item->InitQuestionItemLayout(style.get());
        item->LoadData(id);
        return item;
    }

private slots:
    void init() {
        fx = std::make_unique<DataModuleFixture>();
        fx->connectOnly();
        // The trailing slash matters, because the tests join this path and the archive name
        // directly.
        backups = fx->dir.filePath("backup-folder/");
        IniOptions->BackupDestDir = backups;
        TBackup::now = [] { return kWhen; };
        host = std::make_unique<QWidget>();
        style = std::make_unique<PartStyle>();
        progress = std::make_unique<TfrmPublic_Progress>();
        frmPublic_Progress = progress.get();
        // Without this filter eventFilter() sees no Show events and progressShown stays empty.
        progress->installEventFilter(this);
    }
    // The global pointer is cleared before its window is deleted, so it does not dangle. The host
    // goes before the style, because items below the host were given a pointer to that style. The
    // real clock comes back last.
    void cleanup() {
        frmPublic_Progress = nullptr;
        progress.reset();
        host.reset();
        style.reset();
        fx.reset();
        TBackup::now = [] { return QDateTime::currentDateTime(); };
    }

    void theOldDataArriveUnderTheirIds() {
        // The store may already hold categories and packs, so those counts are compared as before
        // plus 3 and before plus 5. Questions and plans are expected as plain totals, 6 and 2.
        const Counts before = counts();
        const QString archive = oldArchive();
        QVERIFY(import(archive));
        QCOMPARE(fx->messages.count(MessageService::Kind::Error), 0);
        QCOMPARE(fx->messages.lastText(MessageService::Kind::Information),
                 QStringLiteral("数据导入成功！\r有 2 道题目在旧版中不属于任何目录，没有导入。"));
        QCOMPARE(counts(), (Counts{before.categories + 3, before.packs + 5, 6, 2}));

        // Categories: of the public bank, shown.
        const auto c2 = OpenSQL("select * from tb_Category where id = 'c2'");
        QCOMPARE(c2->text("title"), QStringLiteral("初二物理"));
        QCOMPARE(c2->text("NianJi"), QStringLiteral("初二"));
        QCOMPARE(c2->text("XueKe"), QStringLiteral("物理"));
        QCOMPARE(c2->text("XueQi"), QStringLiteral("下学期"));
        QCOMPARE(c2->text("uId"), QStringLiteral("888888ABCD"));
        QCOMPARE(c2->value("Show").toInt(), 1);
        // Packs keep their parents: the nested one, the roots, the odd old root.
        const auto packs = OpenSQL("select Id, PID, cateId, Title from tb_Pack where Id like 'p%' "
                                   "order by Id");
        QCOMPARE(packs->texts("PID"), (QStringList{"-1", "p1", "-1", "0", "-1"}));
        QCOMPARE(packs->texts("cateId"), (QStringList{"c1", "c1", "c2", "c2", "c3"}));
        QCOMPARE(packs->texts("Title"), (QStringList{"第一章", "第一节", "力学", "光学", "元素"}));
        // Questions.
        const auto questions =
            OpenSQL("select Id, posId, packId, lvl, quesType, description, captureDate "
                    "from tb_Question order by Id");
        QCOMPARE(questions->texts("Id"), (QStringList{"t1", "t2", "t3", "t4", "t5", "t6"}));
        QCOMPARE(questions->texts("posId"), questions->texts("Id"));
        QCOMPARE(questions->texts("packId"), (QStringList{"p1", "p2", "p2", "p3", "p4", "p5"}));
        QCOMPARE(questions->texts("lvl"), (QStringList{"1", "1", "2", "2", "3", "0"}));
        QCOMPARE(questions->texts("description").at(2), QStringLiteral("文字和图片"));
        // The old table has no capture date, so the import is expected to enter the current day.
        for (const QString& date : questions->texts("captureDate"))
            QVERIFY2(date.startsWith(dateToText(QDate::currentDate())), qPrintable(date));
        // Plans: the id list as it was, the dates in either old form.
        const auto plans = OpenSQL("select * from tb_plan order by Id");
        QCOMPARE(plans->texts("IDS"), (QStringList{"'t1','t3'", "'t2'"}));
        // j1 was stored as text and j2 as the day count 42170.5. Both must end up in the same text
        // form, the half day as 12:00:00.
        QCOMPARE(plans->texts("RiQi"),
                 (QStringList{"2015-04-01 08:30:00", "2015-06-15 12:00:00"}));
        QCOMPARE(plans->texts("MingCheng"), (QStringList{"期中复习", "期末复习"}));

        // The safety archive holds the store as it was before.
        QVERIFY(QFile::exists(backups + TBackup::archiveName(kWhen)));
        // Every step showed its own progress.
        QCOMPARE(progressShown, (QStringList{"开始备份文件", "开始导入分类数据...",
                                             "开始导入目录数据...", "开始导入题目...",
                                             "开始导入计划数据..."}));
        // The window must also be hidden after the last step, not only between steps.
        QVERIFY(progress->isHidden());
        // The old database is closed and gone; nothing of it is left in temp/.
        QVERIFY(!fx->dm->conImport->isOpen());
        QCOMPARE(QDir(fx->dir.filePath("temp")).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList());
    }

    // Parts 0, 1 and 2 take the old TiMu, DaAn and Annex contents. For example, t3 has a JPEG of
    // 64x48 in part 0 and a BMP of 20x10 in part 1.
    void thePartsHoldTheOldTextsAndPictures() {
        QVERIFY(import(oldArchive()));
        struct Expected {
            const char* id;
            int part;
            QString text;
            QSize picture; // empty: none
        };
        const Expected cases[] = {
            {"t1", 0, "题干文字", {}},
            {"t1", 1, "答案文字", {}},
            {"t2", 0, "", {40, 30}},
            {"t3", 0, "看图", {64, 48}},
            {"t3", 1, "", {20, 10}},
            {"t4", 2, "错因", {40, 30}},
            {"t6", 0, "第六题\n第二行", {}},
        };
        for (const Expected& e : cases) {
            std::unique_ptr<TfraQuestionItem> item(loaded(e.id));
            const QTextDocument& doc = *item->Parts()[e.part]->document();
            // A picture stands in the plain text as an object replacement character. Removing it
            // and trimming leaves just the words, so t2, which has only a picture, compares equal
            // to an empty text.
            QCOMPARE(doc.toPlainText().remove(QChar::ObjectReplacementCharacter).trimmed(), e.text);
            QList<PartPicture> pictures;
            const QList<PartItem> items = PartItems::list(doc);
            for (const PartItem& i : items)
                if (i.kind == PartItemKind::Picture)
                    pictures << *PartItems::picture(doc, i.index);
            QCOMPARE(pictures.size(), e.picture.isEmpty() ? 0 : 1);
            if (!pictures.isEmpty()) {
                QImage image;
                QVERIFY(image.loadFromData(pictures.first().bytes));
                QCOMPARE(image.size(), e.picture);
                // The sources include a JPEG and a BMP, so this checks that pictures are converted
                // to PNG and not just copied.
                QVERIFY(pictures.first().bytes.startsWith("\x89PNG"));
                QCOMPARE(pictures.first().name.size(), 30); // a record id
            }
            // The similar and improvement parts stay empty.
            QVERIFY(item->Parts()[3]->document()->toPlainText().isEmpty());
            QVERIFY(item->Parts()[4]->document()->toPlainText().isEmpty());
        }
        std::unique_ptr<TfraQuestionItem> first(loaded("t1"));
        QCOMPARE(first->QuesType(), QStringLiteral("选择题"));
    }

    // The second run meets rows that already have the same ids. Equal counts show that it updates
    // them, and the remark set in between shows that it does not replace whole rows.
    void importingTwiceUpdatesTheSameRows() {
        const QString archive = oldArchive();
        QVERIFY(import(archive));
        const Counts once = counts();
        ExecSQL("update tb_Category set remark = '我的备注' where id = 'c1'");
        // The second run gets a later time than the first, so the two safety archives are not made
        // at the same moment.
        TBackup::now = [] { return kWhen.addSecs(5); };
        QVERIFY(import(archive));
        QCOMPARE(counts(), once);
        // Columns the import does not set keep their values.
        QCOMPARE(OpenSQL("select remark from tb_Category where id = 'c1'")->text("remark"),
                 QStringLiteral("我的备注"));
    }

    void anEmptyCategoryTableImportsTheRest() {
        const Counts before = counts();
        QVERIFY(import(oldArchive("empty FenLei")));
        QCOMPARE(counts(), (Counts{before.categories, before.packs + 5, 6, 2}));
        // With no categories the step is skipped altogether, so its hint must not appear, while
        // the directory step still shows its own.
        QVERIFY(!progressShown.contains("开始导入分类数据..."));
        QVERIFY(progressShown.contains("开始导入目录数据..."));
    }

    // Each row gives a way to break the input and a piece of text the error message must contain.
    // For the missing table and column that piece is the name itself, so the message has to say
    // what is absent.
    void failuresLeaveTheStoreAsItWas_data() {
        QTest::addColumn<QString>("variant");
        QTest::addColumn<QString>("error");
        QTest::newRow("no database entry") << "no entry" << "中没有 Quorvan_Varnok_V4.db";
        QTest::newRow("no JiHua table") << "no JiHua" << "JiHua";
        QTest::newRow("no pic_DaAn column") << "no pic_DaAn" << "pic_DaAn";
        QTest::newRow("not a zip archive") << "damaged zip" << "已损坏";
        QTest::newRow("a damaged database") << "damaged database" << "无法打开旧版备份中的数据库";
        QTest::newRow("an unreadable picture") << "bad picture" << "图片无法读取";
        QTest::newRow("an earlier import's file is never used") << "stale" << "中没有";
    }
    void failuresLeaveTheStoreAsItWas() {
        QFETCH(QString, variant);
        QFETCH(QString, error);
        QString archive;
        if (variant == "stale") {
            // A good import first: its old database must not stand in for a missing one.
            QVERIFY(import(oldArchive()));
            TBackup::now = [] { return kWhen.addSecs(9); };
        }
        // Taken after the first import of the "stale" case, so the rows of that good run belong to
        // the state that has to be kept.
        const Counts before = counts();
        if (variant == "no entry" || variant == "stale") {
            // A valid archive with an entry under another name: reading the zip succeeds, and the
            // import has to fail because its own entry is absent.
            RawZipEntry store;
            store.name = "Varnok_SV5.db";
            store.data = "not this one";
            archive = staging.filePath("other.zip");
            QVERIFY(RawZip::write(archive, {store}));
        } else if (variant == "damaged zip") {
            archive = staging.filePath("damaged.zip");
            QFile file(archive);
            QVERIFY(file.open(QIODevice::WriteOnly));
            // The text begins with the signature of a zip entry, so a look at the first four bytes
            // alone would accept it. The file is closed at the end of this block, before the
            // import reads it.
            file.write("PK\x03\x04 this is no archive");
        } else if (variant == "damaged database") {
            RawZipEntry db;
            db.name = "Quorvan_Varnok_V4.db";
            // The zip itself is sound here, and only the bytes inside are no database, so the
            // failure comes on opening the database and not on unpacking.
            db.data = QByteArray(4096, 'z');
            archive = staging.filePath("damaged-db.zip");
            QVERIFY(RawZip::write(archive, {db}));
        } else if (variant == "bad picture") {
            archive = oldArchive();
            OldDatabase old{staging.filePath("Quorvan_Varnok_V4.db"), {}};
            Connection con;
            con.setDatabase(old.path);
            con.setKey(storeKey());
            // The bad picture belongs to t5, so three categories, five directories and four
            // questions stand before it in the old data. Unchanged counts show that nothing of
            // these remains after the failure.
            con.exec("update TiMu set pic_DaAn = ? where TiMuId = 't5'", {QByteArray("garbage")});
            // The connection is closed before the file is zipped again, so the archive is made
            // from a finished file.
            con.close();
            ZipArchive::writeSingleFile(old.path, archive);
        } else {
            archive = oldArchive(variant);
        }
        QVERIFY(!import(archive));
        QCOMPARE(counts(), before);
        QCOMPARE(fx->messages.count(MessageService::Kind::Information), 0);
        QVERIFY2(fx->messages.lastText(MessageService::Kind::Error).contains(error),
                 qPrintable(fx->messages.lastText(MessageService::Kind::Error)));
        QVERIFY(progress->isHidden());
        QVERIFY(!fx->dm->conImport->isOpen());
    }

    // The archive is outside input: only its one database entry is read, into a folder of its
    // own; nothing else in the program folder changes but the store and the safety archive.
    void hostileEntriesAreNeverWritten() {
        const QString good = oldArchive();
        RawZipEntry db;
        db.name = "Quorvan_Varnok_V4.db";
        {
            QTemporaryDir out;
            // Takes the bytes of a good database out of its archive, so that they can be packed
            // again beside the other entries. The temporary folder can go at the end of the block,
            // as db.data keeps the content.
            ZipArchive::extractEntry(good, db.name, out.filePath("db"), 1 << 30);
            QFile file(out.filePath("db"));
            QVERIFY(file.open(QIODevice::ReadOnly));
            db.data = file.readAll();
        }
        QList<RawZipEntry> entries;
        // The names cover parent folders, an absolute path, backslashes, a drive letter, files of
        // the program folder and the wanted name below a folder. The last one would supply "evil"
        // if entries were matched by file name alone.
        for (const char* name : {"../x", "a/../../x", "/tmp/kx_v4_slip", "..\\x", "C:\\x",
                                 "conf_sv5.ini", "Kolvex", "temp/Quorvan_Varnok_V4.db"}) {
            RawZipEntry e;
            e.name = name;
            e.data = "evil";
            entries << e;
        }
        entries << db;
        const QString archive = staging.filePath("hostile.zip");
        QVERIFY(RawZip::write(archive, entries));
        // A file left by an earlier run would make the check at the end fail, so it is removed
        // first.
        QFile::remove("/tmp/kx_v4_slip");
        fx->dm->conMain->close();
        FolderSnapshot before = snapshotFolder(fx->dir.path());
        // The import has to change the store, so it is taken out of both snapshots. Every other
        // file is still compared.
        before.remove("Varnok_SV5.db");
        QVERIFY(import(archive));
        FolderSnapshot after = snapshotFolder(fx->dir.path());
        after.remove("Varnok_SV5.db");
        // Each of these must be new and present once, hence the result 1. The temp folder itself
        // may stay, but a file left in it would have its own entry and make the comparison fail.
        for (const QString& extra :
             {QString("backup-folder"), "backup-folder/" + TBackup::archiveName(kWhen), QString("temp")})
            QVERIFY2(after.remove(extra) == 1, qPrintable(extra));
        QCOMPARE(after, before);
        QVERIFY(!QFile::exists("/tmp/kx_v4_slip"));
        QCOMPARE(rows("tb_Question"), 6);
    }

    // Save() must update the row when the id exists and insert it otherwise. Only the columns set
    // on the object may change: k1 gets a new title and Show 1 but keeps its uId and remark.
    void entitiesUpsertByIdAndKeepOtherColumns() {
        ExecSQL("insert into tb_Category (id, uId, title, remark, Show) values "
                "('k1', 'someone', 'old', '备注', 0)");
        TCategory category;
        category.SetId("k1");
        category.SetTitle("新名称");
        category.SetNianJi("初一");
        category.SetShow(true);
        category.Save();
        auto row = OpenSQL("select * from tb_Category where id = 'k1'");
        QCOMPARE(row->text("title"), QStringLiteral("新名称"));
        QCOMPARE(row->text("uId"), QStringLiteral("someone"));
        QCOMPARE(row->text("remark"), QStringLiteral("备注"));
        QCOMPARE(row->value("Show").toInt(), 1);

        // Ids are values, never statement text.
        TPack pack;
        // Pasted into a statement, this id would close the quote and add a condition that is true
        // for every row. Bound as a value, it gives one new row on the first save and none on the
        // second.
        pack.SetId("x' or '1'='1");
        pack.SetPId("-1");
        pack.SetTitle("引号");
        const int packs = rows("tb_Pack");
        pack.Save();
        QCOMPARE(rows("tb_Pack"), packs + 1);
        pack.SetTitle("改过");
        pack.Save();
        QCOMPARE(rows("tb_Pack"), packs + 1);
        QCOMPARE(OpenSQL("select Title from tb_Pack where Id = ?", {pack.Id()})->text("Title"),
                 QStringLiteral("改过"));

        TPlan plan;
        plan.SetId("j9");
        // Set without seconds, on a leap day. The stored text must still have the full form,
        // ending in 07:05:00.
        plan.SetRiQi(QDateTime(QDate(2020, 2, 29), QTime(7, 5)));
        plan.SetIds("'a','b'");
        plan.Save();
        QCOMPARE(OpenSQL("select RiQi from tb_plan where Id = 'j9'")->text("RiQi"),
                 QStringLiteral("2020-02-29 07:05:00"));
    }

    // Numbers count days from 1899-12-30, so 2 is 1900-01-01, and the fraction is the time of day:
    // 0.25 of 24 hours is 06:00. Unreadable text and null both give an invalid QDateTime.
    void oldDatesAreReadInTheirForms_data() {
        QTest::addColumn<QVariant>("stored");
        QTest::addColumn<QDateTime>("expected");
        QTest::newRow("text") << QVariant("2015-04-01 08:30:00")
                              << QDateTime(QDate(2015, 4, 1), QTime(8, 30));
        QTest::newRow("date only") << QVariant("2015-04-01") << QDateTime(QDate(2015, 4, 1), QTime(0, 0));
        QTest::newRow("day count") << QVariant(42170.25)
                                   << QDateTime(QDate(2015, 6, 15), QTime(6, 0));
        QTest::newRow("whole days") << QVariant(qint64(2)) << QDateTime(QDate(1900, 1, 1), QTime(0, 0));
        QTest::newRow("garbage") << QVariant("soon") << QDateTime();
        QTest::newRow("null") << QVariant() << QDateTime();
    }
    void oldDatesAreReadInTheirForms() {
        QFETCH(QVariant, stored);
        QFETCH(QDateTime, expected);
        QCOMPARE(TPlan::dateTimeOf(stored), expected);
    }
};

// The tests create widgets, so they need the application object that QTEST_MAIN sets up. The moc
// file is included because the Q_OBJECT class is declared in this source file and not in a header.
QTEST_MAIN(TestImportV4)
#include "test_import_v4.moc"

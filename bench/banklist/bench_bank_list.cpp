// The question bank's list on a large store, against the same statements on the bare SQLCipher C
// API in the same run, on a store made from the shipped schema: 100,000 questions with small
// parts in 100 packs of 1,000, plus a pack of 1,000 questions whose question part holds a
// 200 KB picture.
//   1. GetQuestions into the grid (statement, rows, grid, preview of the first row): one pack,
//      the picture pack, all 100,000 (the category page), a keyword search;
//   2. on the 100,000 rows: sorting by "层级", the "难度" filter, ticking all rows.
// Prints the medians and the ratios (ours / bare). Usage: bench_bank_list [--runs N] [--case N]
// ("--case 1" to "--case 4": that load alone, without the grid work, as for a profile).

#include "../../tests/kolvex/PageDocumentFixture.h"
#include "../BareSqlCipher.h"
#include "../BenchTiming.h"

#include "BankNavConditions.h"
#include "GridFilterModel.h"
#include "GridView.h"
#include "Transaction.h"
#include "uFraBank_List.h"
#include "uWinPublic.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QRandomGenerator>
#include <cstdio>
#include <string>
#include <vector>

using dataset::Connection;
using dataset::SqlCondition;
using dataset::Transaction;
using dataset::storeKey;

namespace {

const int kPacks = 100;
const int kPerPack = 1000;
const QString kOwner = QStringLiteral("888888ABCD");
const QString kCategory = QStringLiteral("bench-c");
const QString kPicturePack = QStringLiteral("pk-pictures");
const char* const kDifficulties[] = {"容易", "一般", "难"};

QString packId(int n) {
    return QStringLiteral("pk%1").arg(n, 3, 10, QLatin1Char('0'));
}

// A picture of noise that PNG cannot shrink: about 200 KB.
QByteArray noisePng() {
    QImage image(256, 256, QImage::Format_RGB32);
    QRandomGenerator random(7);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, random.generate() | 0xff000000u);
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

void fillStore() {
    Connection& db = *dmMain->conMain;
    Transaction transaction(db);
    db.exec(QStringLiteral("insert into tb_Category (id, uId, title, NianJi, XueQi, XueKe)"
                           " values (?, ?, '大分类', '初一', '上学期', '数学')"),
            {kCategory, kOwner});
    for (int p = 0; p < kPacks; ++p)
        db.exec(QStringLiteral("insert into tb_Pack (Id, PID, cateId, Title) values (?, '-1', ?, ?)"),
                {packId(p), kCategory, QStringLiteral("目录%1").arg(p)});
    db.exec(QStringLiteral("insert into tb_Pack (Id, PID, cateId, Title) values (?, '-1', 'none', '图片')"),
            {kPicturePack});
    const QString insert = QStringLiteral(
        "insert into tb_Question (Id, packId, posId, lvl, description, examPoint, difficulty,"
        " quesType, src, question, answer) values (?, ?, ?, ?, ?, ?, ?, '填空', '课本', ?, ?)");
    const QByteArray question = pagefixture::part(QStringLiteral("已知函数 f(x) = x² − 2x，求最小值。"));
    const QByteArray answer = pagefixture::part(QStringLiteral("x = 1 时最小值为 −1。"));
    for (int n = 0; n < kPacks * kPerPack; ++n)
        db.exec(insert, {NewId() + QString::number(n), packId(n % kPacks), n, 1 + n % 7,
                         QStringLiteral("关键字%1").arg(n % 977), QStringLiteral("考点%1").arg(n % 50),
                         QString::fromUtf8(kDifficulties[n % 3]), question, answer});
    const QByteArray picture = pagefixture::part(QStringLiteral("图片题"), {noisePng()});
    for (int n = 0; n < kPerPack; ++n)
        db.exec(insert, {NewId() + QStringLiteral("p%1").arg(n), kPicturePack, n, 1, QStringLiteral("图片"),
                         QStringLiteral("考点"), QStringLiteral("一般"), picture, answer});
    transaction.commit();
    std::printf("picture part: %lld KB\n", qlonglong(picture.size() / 1024));
}

// The bare C API ------------------------------------------------------------------------------

// A value as a caller keeps it: numbers as numbers, texts and blobs as bytes.
struct Cell {
    long long number = 0;
    std::string bytes;
};
using Rows = std::vector<std::vector<Cell>>;

struct Bare {
    sqlite3* db = nullptr;
    explicit Bare(const QString& file, const QString& key) : db(openBareStore(file, key)) {}
    ~Bare() { sqlite3_close_v2(db); }

    // Every row of `sql` with its text values bound, each column copied out.
    Rows rows(const std::string& sql, const std::vector<std::string>& values) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql.c_str(), -1, &stmt, nullptr);
        for (size_t i = 0; i < values.size(); ++i)
            sqlite3_bind_text(stmt, int(i + 1), values[i].data(), int(values[i].size()), SQLITE_TRANSIENT);
        Rows out;
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<Cell> row(static_cast<size_t>(columns));
            for (int c = 0; c < columns; ++c) {
                if (sqlite3_column_type(stmt, c) == SQLITE_INTEGER) {
                    row[size_t(c)].number = sqlite3_column_int64(stmt, c);
                } else {
                    const void* bytes = sqlite3_column_blob(stmt, c);
                    row[size_t(c)].bytes.assign(static_cast<const char*>(bytes ? bytes : ""),
                                                size_t(sqlite3_column_bytes(stmt, c)));
                }
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return out;
    }
};

const std::string kListSql =
    "select a.rowid as rowid, a.id, a.originalCode, a.lvl, a.description, a.captureDate,"
    " a.packId, a.posId, a.quesType, a.reason, a.remark, a.examCount, a.examPoint, a.src,"
    " a.difficulty from tb_question a where %s order by a.PosID, a.rowid";

std::string withWhere(const std::string& where) {
    std::string sql = kListSql;
    sql.replace(sql.find("%s"), 2, where);
    return sql;
}

// The list's statement and the preview's on its first row, as the list runs them, on the bare
// API: the same columns and rows, the first question's five parts included. The rows are let
// go inside the timing, as the list lets the previous load's rows go when it loads.
double bareLoad(Bare& bare, const std::string& where, const std::vector<std::string>& values,
                size_t expected) {
    QElapsedTimer timer;
    timer.start();
    size_t count = 0;
    size_t previewed = 0;
    {
        const Rows rows = bare.rows(withWhere(where), values);
        count = rows.size();
        if (!rows.empty())
            previewed = bare.rows("select * from tb_Question where id = ?", {rows[0][1].bytes}).size();
    }
    const double elapsed = ms(timer);
    if (count != expected || previewed != (expected ? 1 : 0))
        std::fprintf(stderr, "bare: %zu rows and %zu previewed, %zu expected\n", count, previewed,
                     expected);
    return elapsed;
}

struct Case {
    const char* what;
    SqlCondition condition;
    std::string bareWhere;
    std::vector<std::string> bareValues;
    int expected;
};

} // namespace

int main(int argc, char** argv) {
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const int runs = runsOption(app.arguments(), 7);
    const int onlyCase = optionValue(app.arguments(), QStringLiteral("--case"), 0);

    std::printf("making the store (100,000 questions in 100 packs, 1,000 with 200 KB pictures)...\n");
    DataModuleFixture store(true);
    store.dm->DataModuleCreate();
    fillStore();

    TfraBank_List list;
    list.InitListLayout();
    list.resize(1000, 700);
    list.show();
    GridView* grid = list.bandViewTiMuList;

    BankNavConditions::Search keyword;
    keyword.description = true;
    keyword.descriptionText = QStringLiteral("关键字97");
    keyword.categoryId = kCategory;
    Connection* connection = dmMain->conMain;
    // "关键字97" and "关键字97x" for x in 0..6 of the 977 keywords: 8 of them, each ~102 times.
    int keywordRows = 0;
    for (int n = 0; n < kPacks * kPerPack; ++n)
        if (QStringLiteral("关键字%1").arg(n % 977).contains(QStringLiteral("关键字97")))
            ++keywordRows;
    const Case cases[] = {
        {"one pack of 1,000", BankNavConditions::packs({}, packId(42), connection), "(packId = ?)",
         {packId(42).toStdString()}, kPerPack},
        {"the picture pack of 1,000", BankNavConditions::packs({}, kPicturePack, connection),
         "(packId = ?)", {kPicturePack.toStdString()}, kPerPack},
        {"all 100,000 (the category)", BankNavConditions::categories({kCategory}, connection),
         "(packId in (select id from tb_pack where cateId = ?))", {kCategory.toStdString()},
         kPacks * kPerPack},
        {"a keyword search", BankNavConditions::search(keyword),
         "(Description like ? escape '\\') and (packId in (select id from tb_pack where cateId = ?))",
         {"%关键字97%", kCategory.toStdString()}, keywordRows},
    };

    Bare bare(store.storePath, storeKey());
    std::printf("median of %d runs\n", runs);
    int caseNumber = 0;
    std::vector<double> oursMedians;
    for (const Case& c : cases) {
        if (onlyCase > 0 && ++caseNumber != onlyCase)
            continue;
        // The first loads of a case fill what every later one reuses (the pages of both
        // connections, our drawn looks and the allocator's free memory); with a few runs they
        // would decide the median.
        for (int warmUp = 0; warmUp < 2; ++warmUp) {
            list.GetQuestions(c.condition);
            QCoreApplication::processEvents();
            bareLoad(bare, c.bareWhere, c.bareValues, size_t(c.expected));
        }
        std::vector<double> ours, theirs;
        for (int run = 0; run < runs; ++run) {
            QElapsedTimer timer;
            timer.start();
            list.GetQuestions(c.condition);
            QCoreApplication::processEvents();
            ours.push_back(ms(timer));
            if (grid->shownRowCount() != c.expected)
                std::fprintf(stderr, "ours: %d rows, %d expected\n", grid->shownRowCount(), c.expected);
            theirs.push_back(bareLoad(bare, c.bareWhere, c.bareValues, size_t(c.expected)));
        }
        report(c.what, median(ours), median(theirs), 40);
        oursMedians.push_back(median(ours));
    }
    if (onlyCase > 0)
        return 0;
    // The picture pack's own aim is against a plain pack, not against the bare API: the bare
    // side never decodes or shows the picture the preview shows.
    std::printf("%-40s %-40s ratio %.2f\n", "the picture pack against one pack", "ours / ours",
                oursMedians[1] / oursMedians[0]);

    // Grid work on all 100,000 rows.
    list.GetQuestions(cases[2].condition);
    const int lvl = list.column(QStringLiteral("lvl"));
    const int difficulty = list.column(QStringLiteral("difficulty"));
    std::vector<double> sorting, filtering, ticking;
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        grid->sortByColumn(lvl, run % 2 ? Qt::AscendingOrder : Qt::DescendingOrder);
        QCoreApplication::processEvents();
        sorting.push_back(ms(timer));

        timer.restart();
        grid->applyColumnFilter(difficulty, {QStringLiteral("难")});
        QCoreApplication::processEvents();
        filtering.push_back(ms(timer));
        if (grid->shownRowCount() != kPacks * kPerPack / 3)
            std::fprintf(stderr, "ours: the filter shows %d rows\n", grid->shownRowCount());
        grid->clearColumnFilter(difficulty);
        QCoreApplication::processEvents();

        timer.restart();
        grid->toggleTickColumn();
        QCoreApplication::processEvents();
        ticking.push_back(ms(timer));
        const int ticked = int(list.checkedIds().size());
        if (ticked != (run % 2 ? 0 : kPacks * kPerPack))
            std::fprintf(stderr, "ours: %d rows ticked\n", ticked);
    }
    std::printf("%-40s ours %9.1f ms\n", "sort 100,000 rows by 层级", median(sorting));
    std::printf("%-40s ours %9.1f ms\n", "filter 100,000 rows by 难度", median(filtering));
    std::printf("%-40s ours %9.1f ms\n", "tick or untick all 100,000 rows", median(ticking));
    std::printf("aims: within 1.5x of the bare API; 100,000 rows under 1 s; sort, filter and"
                " tick-all under 300 ms; the picture pack within 1.5x of a plain one\n");
    return 0;
}

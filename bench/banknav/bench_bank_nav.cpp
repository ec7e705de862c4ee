// Opening the question bank's navigation and ticking a large plan, against the same statements
// on the bare SQLCipher C API in the same run, on a store made from the shipped schema:
//   1. GetNavData for an owner with 50 categories, the current one holding 3,000 packs five
//      levels deep: categories read, pack tree filled, the pack condition handed over;
//   2. ticking a plan of 20,000 question ids on the plan page: the plan read, its ids parsed,
//      the condition (a temporary id list) handed over.
// Prints the medians and the ratios (ours / bare). Usage: bench_bank_nav [--runs N]

#include "../../tests/support/DataModuleFixture.h"
#include "../BareSqlCipher.h"
#include "../BenchTiming.h"

#include "GridView.h"
#include "TreeList.h"
#include "uFraBank_Nav.h"

#include <QApplication>
#include <QElapsedTimer>
#include <algorithm>
#include <cstdio>
#include <string>
#include <unordered_set>
#include <vector>

using dataset::Query;
using dataset::SqlCondition;
using dataset::storeKey;

namespace {

const int kCategories = 50;
// The deepest level takes what the upper four leave, kPacks - 780, so this must stay above 780.
// The focused pack in main, packId(2999), is the last one and has to follow a change here.
const int kPacks = 3000;
const int kPlanIds = 20000;
const QString kOwner = QStringLiteral("888888ABCD");

// Pads the number to five digits, so 42 gives "pk00042".
QString packId(int n) {
    return QStringLiteral("pk%1").arg(n, 5, 10, QLatin1Char('0'));
}

QString questionId(int n) {
    return QStringLiteral("qs%1").arg(n, 6, 10, QLatin1Char('0'));
}

// 50 categories; 3,000 packs in category c00 on five levels (5, 25, 125, 625, 2,220 nodes);
// 20,000 questions spread over the packs; one plan holding all their ids.
QString bankSql() {
    // Builds the statements as one string, with a single multi-row insert each for the packs and
    // the questions.
    QStringList sql;
    for (int c = 0; c < kCategories; ++c)
        sql << QStringLiteral("insert into tb_Category (id, uId, title, NianJi, XueQi, XueKe)"
                              " values ('c%1', '%2', '分类%1', '初一', '上学期', '数学');")
                   .arg(c, 2, 10, QLatin1Char('0'))
                   .arg(kOwner);
    // The upper levels add up to 5 + 25 + 125 + 625 = 780 packs, which leaves 2,220 for the fifth.
    const int levels[] = {5, 25, 125, 625, kPacks - 780};
    int first = 0, previousFirst = -1, previousCount = 0;
    QStringList packs;
    for (int count : levels) {
        for (int k = 0; k < count; ++k) {
            // Spreads a level evenly over the one above by integer division. On level two each
            // parent gets 5 children. On level five the last pack has k = 2219, and 2219 * 625 /
            // 2220 gives 624, so its parent is 155 + 624 = 779. The top level has no level above
            // and takes "-1".
            const QString parent = previousFirst < 0
                                       ? QStringLiteral("-1")
                                       : packId(previousFirst + k * previousCount / count);
            packs << QStringLiteral("('%1', '%2', 'c00', '目录%3')").arg(packId(first + k), parent).arg(first + k);
        }
        previousFirst = first;
        previousCount = count;
        first += count;
    }
    sql << QStringLiteral("insert into tb_Pack (Id, PID, cateId, Title) values %1;").arg(packs.join(','));
    QStringList questions, ids;
    for (int q = 0; q < kPlanIds; ++q) {
        // The modulo deals the questions out in turn: packs 0 to 1999 get seven each and the
        // others six.
        questions << QStringLiteral("('%1', '%2', 1, '题目%3')").arg(questionId(q), packId(q % kPacks)).arg(q);
        // The quotes are doubled because the list goes inside an SQL literal. The stored text is
        // then 'qs000000','qs000001' and so on, each id still in single quotes.
        ids << QStringLiteral("''%1''").arg(questionId(q));
    }
    sql << QStringLiteral("insert into tb_Question (Id, packId, lvl, description) values %1;")
               .arg(questions.join(','));
    sql << QStringLiteral("insert into tb_plan (Id, MingCheng, RiQi, IDS) values"
                          " ('plan', '大计划', '2030-01-01', '%1');")
               .arg(ids.join(','));
    return sql.join('\n');
}

// The bare C API ------------------------------------------------------------------------------

struct Bare {
    sqlite3* db = nullptr;
    explicit Bare(const QString& file, const QString& key) : db(openBareStore(file, key)) {}
    ~Bare() { sqlite3_close_v2(db); }
    // Every row of `sql` with one text value, each column copied out as a caller keeps it.
    std::vector<std::vector<std::string>> rows(const char* sql, const std::string& value) {
        sqlite3_stmt* stmt = nullptr;
        sqlite3_prepare_v2(db, sql, -1, &stmt, nullptr);
        // SQLITE_TRANSIENT makes SQLite take its own copy of the value.
        sqlite3_bind_text(stmt, 1, value.data(), int(value.size()), SQLITE_TRANSIENT);
        std::vector<std::vector<std::string>> out;
        const int columns = sqlite3_column_count(stmt);
        while (sqlite3_step(stmt) == SQLITE_ROW) {
            std::vector<std::string> row;
            for (int c = 0; c < columns; ++c) {
                const auto* text = reinterpret_cast<const char*>(sqlite3_column_text(stmt, c));
                // The text is fetched before its length, since fetching may convert the column and
                // the byte count belongs to the converted form. A NULL column becomes an empty
                // string.
                row.emplace_back(text ? text : "", size_t(sqlite3_column_bytes(stmt, c)));
            }
            out.push_back(std::move(row));
        }
        sqlite3_finalize(stmt);
        return out;
    }
};

// Runs the two reads that stand against GetNavData. The time is taken before the row counts are
// checked and before the rows are freed.
double bareOpenBank(Bare& bare) {
    QElapsedTimer timer;
    timer.start();
    const auto categories = bare.rows("select * from tb_Category where uId=?", kOwner.toStdString());
    const auto packs = bare.rows("select * from tb_Pack where cateId=?", "c00");
    const double elapsed = ms(timer);
    // The owner is expected to have two categories besides the 50 added by bankSql, 52 in all.
    if (categories.size() != size_t(kCategories) + 2 || packs.size() != size_t(kPacks))
        std::fprintf(stderr, "bare: unexpected row counts\n");
    return elapsed;
}

// Does the plan's work by hand: reads the id list, splits it at commas, strips the quotes, drops
// repeats while keeping the first order, and loads the ids into a temporary table. A missing plan
// makes at(0) throw.
double bareTickPlan(Bare& bare) {
    QElapsedTimer timer;
    timer.start();
    const auto plan = bare.rows("select IDS from tb_plan where id=?", "plan");
    std::vector<std::string> ids;
    std::unordered_set<std::string> seen;
    const std::string& text = plan.at(0).at(0);
    size_t start = 0;
    // With <= an empty text or a trailing comma still yields one empty item. After the last item
    // `end` is the text's size, so `start` passes it and the loop ends.
    while (start <= text.size()) {
        size_t end = text.find(',', start);
        if (end == std::string::npos)
            end = text.size();
        std::string item = text.substr(start, end - start);
        if (item.size() >= 2 && item.front() == '\'' && item.back() == '\'')
            item = item.substr(1, item.size() - 2);
        // The set takes a copy, so the item is still whole when it is moved into the list.
        if (seen.insert(item).second)
            ids.push_back(std::move(item));
        start = end + 1;
    }
    sqlite3_exec(bare.db, "create temp table bare_ids (v)", nullptr, nullptr, nullptr);
    // One transaction around the inserts avoids a commit per id.
    sqlite3_exec(bare.db, "begin", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(bare.db, "insert into temp.bare_ids (v) values (?)", -1, &insert, nullptr);
    for (const std::string& id : ids) {
        // SQLITE_STATIC saves a copy; it holds because `ids` stays unchanged until the statement
        // is finalized. The reset below is needed before the next id can be bound.
        sqlite3_bind_text(insert, 1, id.data(), int(id.size()), SQLITE_STATIC);
        sqlite3_step(insert);
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    sqlite3_exec(bare.db, "commit", nullptr, nullptr, nullptr);
    const double elapsed = ms(timer);
    // Dropped outside the timing, so that the next run can create the table under the same name.
    sqlite3_exec(bare.db, "drop table temp.bare_ids", nullptr, nullptr, nullptr);
    if (ids.size() != size_t(kPlanIds))
        std::fprintf(stderr, "bare: %zu plan ids\n", ids.size());
    return elapsed;
}

// Proves a condition by running it: puts it in place of %s and counts the questions it selects.
int selectedCount(const SqlCondition& condition) {
    Query rows(dmMain->conMain);
    rows.openWhere(QStringLiteral("select Id from tb_Question where %s"), condition);
    return rows.recordCount();
}

} // namespace

int main(int argc, char** argv) {
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const int runs = runsOption(app.arguments(), 11);

    std::printf("making the store (50 categories, 3,000 packs, 20,000 questions)...\n");
    DataModuleFixture store(true, bankSql());
    store.dm->DataModuleCreate();
    // The current user, category and pack are set before the navigation is built. The pack is the
    // last one on the deepest level, and the check after the first loop expects it to be focused.
    IniOptions->ConstCurUserId = kOwner;
    IniOptions->ConstCurFenLeiID = QStringLiteral("c00");
    IniOptions->ConstCurMuLuID = packId(2999);

    TfraBank_Nav nav;
    SqlCondition handedOver;
    int handOvers = 0;
    // Keeps the latest condition and counts the signals, so the tick loop can tell one hand-over
    // from none or several.
    QObject::connect(&nav, &TfraBank_Nav::OnGetQuestions, [&](const SqlCondition& c) {
        handedOver = c;
        ++handOvers;
    });
    nav.InitNavLayout();
    nav.resize(300, 600);
    nav.show();

    std::vector<double> oursOpen, bareOpen, oursTick, bareTick;
    // Opened once before the loops, so opening the file and deriving the key stay out of the
    // timings.
    Bare bare(store.storePath, storeKey());
    for (int run = 0; run < runs; ++run) {
        QElapsedTimer timer;
        timer.start();
        // No events are processed here, so drawing that waits for the event loop is not counted.
        nav.GetNavData();
        oursOpen.push_back(ms(timer));
        bareOpen.push_back(bareOpenBank(bare));
    }
    if (nav.treeLstMuLu->absoluteCount() != kPacks || nav.treeLstMuLu->focusedId() != packId(2999))
        std::fprintf(stderr, "ours: the tree holds %d packs, focused %s\n",
                     nav.treeLstMuLu->absoluteCount(), qPrintable(nav.treeLstMuLu->focusedId()));

    nav.pcNav->setCurrentWidget(nav.tsJiHua);
    GridView* plans = nav.tbViewJiHua;
    const int record = int(dmMain->qryPlan->texts("Id").indexOf("plan"));
    for (int run = 0; run < runs; ++run) {
        // Unticking first, outside the timing, makes each timed tick a real change. It may hand
        // over a condition itself, so the stored one is cleared and the counter read only
        // afterwards.
        plans->setTicked(record, false);
        handedOver = SqlCondition();
        const int before = handOvers;
        QElapsedTimer timer;
        timer.start();
        plans->setTicked(record, true);
        oursTick.push_back(ms(timer));
        // The condition must arrive during setTicked, exactly once, and select all 20,000
        // questions. The check runs after the time is stored, so its query costs the result
        // nothing.
        if (handOvers != before + 1 || selectedCount(handedOver) != kPlanIds)
            std::fprintf(stderr, "ours: the plan's condition selects %d questions\n",
                         selectedCount(handedOver));
        bareTick.push_back(bareTickPlan(bare));
    }

    std::printf("median of %d runs\n", runs);
    report("open the bank (50 categories, 3,000 packs)", median(oursOpen), median(bareOpen), 52);
    report("tick a plan of 20,000 ids", median(oursTick), median(bareTick), 52);
    std::printf("aim: under 150 ms each\n");
    return 0;
}

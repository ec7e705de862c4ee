/*
 * Checks the conditions that BankNavConditions builds for packs, plans, categories, typed numbers
 * and searches. Most tests run the condition on a fixture database through Bank::ids() and compare
 * the question ids found, so they hold whatever the SQL looks like. A few look at the helpers that
 * split texts, or at the bound values, where the order matters. Hostile input runs through the
 * tables: quotes, wildcards and SQL fragments must act as plain text.
 */
#include "../support/BankFixture.h"
#include "../support/StoreFixture.h"

#include "BankNavConditions.h"
#include "Connection.h"
#include "Query.h"

#include <QtTest>

using dataset::Connection;
using dataset::Query;
using dataset::SqlCondition;

using Search = BankNavConditions::Search;

namespace {
// A fresh database with its own connection for each test row. Builders that take a connection must
// get this one, since ids() runs the condition on it and a temporary table is visible only to the
// connection that made it.
struct Bank {
    Bank() : store(true, bank::fixtureSql()) {
        connection.setDatabase(store.path);
        // The key has to be in place before open(), which needs it to read the store.
        connection.setKey(StoreFixture::key());
        connection.open();
    }
    // The ids the condition selects, in rowid order; an empty condition selects none.
    QStringList ids(const SqlCondition& condition) {
        // Returns early because an empty condition would leave "where" with nothing behind it. An
        // empty result therefore does not tell an empty condition from one that matches no row.
        if (condition.isEmpty())
            return {};
        Query rows(&connection);
        rows.openWhere(QStringLiteral("select Id from tb_Question where %s order by rowid"), condition);
        return rows.texts(QStringLiteral("Id"));
    }
    // Declared before the connection: it is built first, so its path is ready, and destroyed last,
    // after the connection to it is gone.
    StoreFixture store;
    Connection connection;
};

// Builds a Search from a short text. Parts are split at ';', so "type=选择;level<3" ticks the type
// with "选择" and the level with symbol "<" and value 3. An empty spec ticks nothing and sets just
// the category.
Search criteria(const QString& spec, const QString& category = QStringLiteral("cA")) {
    // spec: comma-separated "level<sym><n>", "desc=<t>", "point=<t>", "diff=<t>", "type=<t>";
    // a key without "=" or value is ticked with an empty value.
    Search s;
    s.categoryId = category;
    for (const QString& part : spec.split(QLatin1Char(';'), Qt::SkipEmptyParts)) {
        // Takes what follows the first '=', later ones included, so "desc=' or '1'='1" keeps its
        // whole text.
        const QString value = part.section(QLatin1Char('='), 1);
        if (part.startsWith("level")) {
            s.level = true;
            // In "level>1" the symbol is the one character at index 5 and the number starts at
            // index 6. The symbol is passed on unchecked, which lets a row try an unknown one such
            // as "!".
            s.levelSymbol = part.mid(5, 1);
            s.levelValue = part.mid(6).toInt();
        } else if (part.startsWith("desc")) {
            s.description = true;
            s.descriptionText = value;
        } else if (part.startsWith("point")) {
            s.examPoint = true;
            s.examPointText = value;
        } else if (part.startsWith("diff")) {
            s.difficulty = true;
            s.difficultyText = value;
        } else if (part.startsWith("type")) {
            s.quesType = true;
            s.quesTypeText = value;
        }
    }
    return s;
}
} // namespace

class TestBankNavConditions : public QObject {
    Q_OBJECT
private slots:
    void packs_data() {
        QTest::addColumn<QStringList>("selected");
        QTest::addColumn<QString>("focused");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("the focused pack only, not its sub-packs")
            << QStringList{} << "A" << QStringList{"q11", "q12"};
        QTest::newRow("one selected: the focused one")
            << QStringList{"A1"} << "A1" << QStringList{"q13"};
        // With two packs selected the selection counts and not the focus: A2 gives q15, C gives
        // q17 and o'k.
        QTest::newRow("two selected") << QStringList{"A2", "C"} << "C" << QStringList{"q15", "q17", "o'k"};
        QTest::newRow("no pack") << QStringList{} << "" << QStringList{};
    }
    void packs() {
        QFETCH(QStringList, selected);
        QFETCH(QString, focused);
        QFETCH(QStringList, expected);
        Bank b;
        QCOMPARE(b.ids(BankNavConditions::packs(selected, focused, &b.connection)), expected);
    }

    void packsKeepTheSelectionOrder() {
        // A null connection is enough here: three ids are bound as values. They keep the order of
        // selection even though the focused pack is the last of them.
        const SqlCondition c = BankNavConditions::packs({"B", "A", "A2"}, "A2", nullptr);
        QCOMPARE(c.values(), (QVariantList{"B", "A", "A2"}));
    }

    void planItems_data() {
        QTest::addColumn<QString>("item");
        QTest::addColumn<QString>("value");
        QTest::newRow("quoted") << "'q11'" << "q11";
        QTest::newRow("blanks around") << " 'q11' " << "q11";
        // The outer quotes go and the doubled one becomes single: 'o''k' turns into o'k.
        QTest::newRow("doubled quote inside") << "'o''k'" << "o'k";
        QTest::newRow("unquoted") << "q11" << "q11";
        // It opens with a quote but does not end with one, so it is not a quoted item; the whole
        // text is kept as one value that matches no id.
        QTest::newRow("trailing statement") << "'x') or 1=1 --" << "'x') or 1=1 --";
        // A single quote inside is not valid quoting, so nothing is stripped.
        QTest::newRow("lone quote inside") << "'a'b'" << "'a'b'";
        // One character cannot be both the opening and the closing quote, so stripping needs a
        // length of at least two.
        QTest::newRow("a quote alone") << "'" << "'";
    }
    void planItems() {
        QFETCH(QString, item);
        QFETCH(QString, value);
        QCOMPARE(BankNavConditions::planItemValue(item), value);
    }

    void plans_data() {
        QTest::addColumn<QStringList>("plans");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one plan") << QStringList{"p1"} << QStringList{"q11", "q12"};
        // Both plans contain q11; it must appear once in the result.
        QTest::newRow("two plans sharing an id") << QStringList{"p1", "p2"}
                                                 << QStringList{"q11", "q12", "q13", "o'k"};
        QTest::newRow("a hostile text matches nothing") << QStringList{"p3"} << QStringList{};
        QTest::newRow("hostile beside a real plan") << QStringList{"p3", "p1"}
                                                    << QStringList{"q11", "q12"};
        QTest::newRow("a plan without ids") << QStringList{"p4"} << QStringList{};
        QTest::newRow("no plan ticked") << QStringList{} << QStringList{};
    }
    void plans() {
        QFETCH(QStringList, plans);
        QFETCH(QStringList, expected);
        Bank b;
        const SqlCondition condition = BankNavConditions::plans(plans, b.connection);
        QCOMPARE(b.ids(condition), expected);
        // For these two inputs the condition itself must be empty. Comparing ids cannot show this,
        // since p3 also yields no rows.
        if (plans.isEmpty() || plans == QStringList{"p4"})
            QVERIFY(condition.isEmpty());
    }

    void sharedIdsAreListedOnceInFirstSeenOrder() {
        const QStringList ids =
            BankNavConditions::planQuestionIds({"'q12','q11'", "'q11','q13','q12'", ""});
        QCOMPARE(ids, (QStringList{"q12", "q11", "q13"}));
    }

    void categories_data() {
        QTest::addColumn<QStringList>("categories");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("one category, sub-packs included")
            << QStringList{"cB"} << QStringList{"q17", "o'k"};
        QTest::newRow("two") << QStringList{"cB", "cS"} << QStringList{"q17", "o'k", "q20"};
        QTest::newRow("none ticked") << QStringList{} << QStringList{};
    }
    void categories() {
        QFETCH(QStringList, categories);
        QFETCH(QStringList, expected);
        Bank b;
        QCOMPARE(b.ids(BankNavConditions::categories(categories, &b.connection)), expected);
    }

    // More ticked categories than one statement lists inline go through a temporary table that
    // must outlive the builder.
    void manyCategoriesKeepTheirList() {
        Bank b;
        // 301 ids of which only cS exists, so losing the list would lose q20. The condition is run
        // after categories() has returned.
        QStringList ids{"cS"};
        for (int i = 0; i < 300; ++i)
            ids << QString("none%1").arg(i);
        QCOMPARE(b.ids(BankNavConditions::categories(ids, &b.connection)), QStringList{"q20"});
    }

    void numberPieces_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("pieces");
        QTest::newRow("mixed separators") << "12，13 14、15" << QStringList{"12", "13", "14", "15"};
        QTest::newRow("ideographic space, bar, comma") << "12\u300013|14,15"
                                                       << QStringList{"12", "13", "14", "15"};
        // Each separator cuts, so two in a row leave an empty piece; \r\n below counts as two
        // separators for the same reason.
        QTest::newRow("adjacent separators") << "12,,13" << QStringList{"12", "", "13"};
        QTest::newRow("line breaks") << "12\r\n13" << QStringList{"12", "", "13"};
        // An empty text gives no pieces at all, not one empty piece.
        QTest::newRow("empty") << "" << QStringList{};
    }
    void numberPieces() {
        QFETCH(QString, text);
        QFETCH(QStringList, pieces);
        QCOMPARE(BankNavConditions::numberPieces(text), pieces);
    }

    void numbers_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("expected");
        QTest::newRow("full-width comma, blank, ideographic comma")
            << "12，13 14、15" << QStringList{"q12", "q13", "q14", "q15"};
        QTest::newRow("empty piece matches nothing") << "12,,20" << QStringList{"q12", "q20"};
        // The blanks cut this into "abc", "11'", "or" and "1=1". None is a whole number, and "11'"
        // must not be read as 11, which would find q11.
        QTest::newRow("no number matches nothing") << "abc，11' or 1=1" << QStringList{};
        QTest::newRow("a row that is not there") << "99" << QStringList{};
        QTest::newRow("empty memo") << "" << QStringList{};
    }
    void numbers() {
        QFETCH(QString, text);
        QFETCH(QStringList, expected);
        Bank b;
        QCOMPARE(b.ids(BankNavConditions::numbers(text, &b.connection)), expected);
    }

    // Past the statement's variable limit (999 in this SQLite).
    void fifteenHundredNumbers() {
        Bank b;
        QStringList numbers;
        // 1500 numbers that match no question, placed before the two that do: if the list were cut
        // at the limit, 13 and 20 would be lost.
        for (int i = 1000; i < 2500; ++i)
            numbers << QString::number(i);
        numbers << "13" << "20";
        QCOMPARE(b.ids(BankNavConditions::numbers(numbers.join("、"), &b.connection)),
                 (QStringList{"q13", "q20"}));
    }

    void search_data() {
        QTest::addColumn<QString>("spec");
        QTest::addColumn<QString>("category");
        QTest::addColumn<QStringList>("expected");
        // The category only narrows other criteria. Without one of them the search finds nothing
        // instead of the whole category.
        QTest::newRow("category alone starts nothing") << "" << "cA" << QStringList{};
        // A ticked box with an empty text counts as not ticked; a pattern of "%%" would otherwise
        // match any keyword.
        QTest::newRow("keyword ticked but empty") << "desc=" << "cA" << QStringList{};
        QTest::newRow("level above 1") << "level>1" << "cA" << QStringList{"q12", "q13", "q15", "q16"};
        QTest::newRow("level equal, other category") << "level=2" << "cB" << QStringList{"q17"};
        QTest::newRow("keyword only within the category")
            << "desc=方程" << "cA" << QStringList{"q11", "q12", "q13"};
        QTest::newRow("exam point and difficulty") << "point=方程;diff=一般" << "cA"
                                                   << QStringList{"q11"};
        QTest::newRow("type and level") << "type=选择;level<3" << "cA" << QStringList{"q12"};
        // The criterion is valid, but with no category the result stays empty rather than reaching
        // across categories.
        QTest::newRow("no category chosen") << "point=方程" << "" << QStringList{};
        // Only q14's keyword ("例题 100%") holds a percent sign; "1_0" would match "100" if "_"
        // were a wildcard.
        QTest::newRow("a percent sign is only text") << "desc=%" << "cA" << QStringList{"q14"};
        QTest::newRow("an underscore is only text") << "desc=1_0" << "cA" << QStringList{};
        QTest::newRow("a backslash is only text") << "desc=\\%" << "cA" << QStringList{};
        QTest::newRow("a quote is only text") << "desc=' or '1'='1" << "cA" << QStringList{};
        // The criterion is dropped, which leaves the category alone and so an empty result.
        QTest::newRow("an unknown comparison counts for nothing") << "level!1" << "cA"
                                                                  << QStringList{};
    }
    void search() {
        QFETCH(QString, spec);
        QFETCH(QString, category);
        QFETCH(QStringList, expected);
        Bank b;
        QCOMPARE(b.ids(BankNavConditions::search(criteria(spec, category))), expected);
    }

    void searchFragmentsComeInOrderWithTheCategoryLast() {
        // The spec names type, level and keyword in that order, but the values come out as level,
        // keyword, type and category. The order is fixed by the builder and must match the
        // placeholders in the SQL.
        const SqlCondition c = BankNavConditions::search(criteria("type=填空;level>1;desc=x"));
        QCOMPARE(c.values(), (QVariantList{1, "%x%", "填空", "cA"}));
        QVERIFY(c.sql().endsWith("(packId in (select id from tb_pack where cateId = ?))"));
    }
};

QTEST_GUILESS_MAIN(TestBankNavConditions)
#include "test_bank_nav_conditions.moc"

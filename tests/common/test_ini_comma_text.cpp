/*
 * Runs tables of lists and texts through CommaText::join() and CommaText::split(). The join table
 * works both ways, since each of its texts must also split into the same items; the split table
 * holds looser texts that are only read.
 */
#include "CommaText.h"

#include <QtTest>

// The comma-text form of the pick lists: what is written for a list, and what a written (or
// hand-edited) text reads back as.
class TestIniCommaText : public QObject {
    Q_OBJECT
private slots:
    void join_data() {
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<QString>("text");
        QTest::newRow("plain") << QStringList{"小1", "小2", "托管班"} << "小1,小2,托管班";
        QTest::newRow("blank inside") << QStringList{"小1", "初 1"} << "小1,\"初 1\"";
        QTest::newRow("first and last quoted")
            << QStringList{"初 1", "小2", "高 3"} << "\"初 1\",小2,\"高 3\"";
        QTest::newRow("comma inside") << QStringList{"a,b", "c"} << "\"a,b\",c";
        // Each quote inside is doubled and the item is then wrapped, so the text ends in three
        // quotes: two for the one in the item, one that closes it.
        QTest::newRow("quote inside") << QStringList{"说\"好\"", "c"} << "\"说\"\"好\"\"\",c";
        QTest::newRow("empty item") << QStringList{"a", "", "b"} << "a,\"\",b";
        // A list of one empty item must differ from a list of none, which is the empty text below;
        // otherwise the two could not be told apart on reading.
        QTest::newRow("only an empty item") << QStringList{""} << "\"\"";
        QTest::newRow("control character") << QStringList{"a\tb"} << "\"a\tb\"";
        QTest::newRow("no items") << QStringList{} << "";
    }
    void join() {
        QFETCH(QStringList, items);
        QFETCH(QString, text);
        QCOMPARE(CommaText::join(items), text);
        // Every written form reads back as the same items.
        QCOMPARE(CommaText::split(text), items);
    }

    void split_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");
        QTest::newRow("unquoted blank separates") << "a b,c" << QStringList{"a", "b", "c"};
        QTest::newRow("blanks around commas") << " a , b ,c " << QStringList{"a", "b", "c"};
        QTest::newRow("two commas") << "a,,b" << QStringList{"a", "", "b"};
        QTest::newRow("leading comma") << ",a" << QStringList{"", "a"};
        QTest::newRow("trailing comma") << "a," << QStringList{"a", ""};
        QTest::newRow("quoted with blank") << "\"初 1\",初2" << QStringList{"初 1", "初2"};
        QTest::newRow("doubled quote") << "\"a\"\"b\"" << QStringList{"a\"b"};
        // The closing quote ends the item even with no comma after it, so cd starts an item of its
        // own.
        QTest::newRow("text after closing quote") << "\"ab\"cd,e" << QStringList{"ab", "cd", "e"};
        QTest::newRow("unterminated quote") << "a,\"b c" << QStringList{"a", "b c"};
        QTest::newRow("only blanks") << "   " << QStringList{};
        // A quote opens a quoted item only at the item's start.
        QTest::newRow("quote in the middle is plain") << "a\"b" << QStringList{"a\"b"};
    }
    void split() {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(CommaText::split(text), items);
    }
};

QTEST_GUILESS_MAIN(TestIniCommaText)
#include "test_ini_comma_text.moc"

#include "TextPool.h"

#include <QtTest>

using dataset::TextPool;

class TestTextPool : public QObject {
    Q_OBJECT

private slots:
    // Each text a row reads is its own bytes, however the texts before it in the column ran;
    // a text that came before in the column is the same shared string.
    void eachRowReadsItsOwnText_data() {
        QTest::addColumn<QStringList>("texts");
        QTest::newRow("a run, then another text of the same length")
            << QStringList{"甲班", "甲班", "甲班", "乙班", "乙班", "甲班"};
        QTest::newRow("alternating") << QStringList{"容易", "一般", "难", "容易", "一般", "难"};
        QTest::newRow("empty texts between") << QStringList{"", "a", "", "", "a"};
        QTest::newRow("one a prefix of the other") << QStringList{"ab", "abc", "ab", "a", "abc"};
        QTest::newRow("longer than pooled") << QStringList{QString(70, 'x'), QString(70, 'x'), "x"};
    }
    void eachRowReadsItsOwnText() {
        QFETCH(QStringList, texts);
        TextPool pool(2);
        QHash<QString, QString> first;
        for (const QString& expected : texts) {
            // A buffer of its own for every row, as each step of a statement gives.
            const QByteArray bytes = expected.toUtf8();
            const QString got = pool.text(1, QByteArray(bytes).constData(), bytes.size());
            QCOMPARE(got, expected);
            QCOMPARE(got.isNull(), QString::fromUtf8(bytes).isNull());
            if (!first.contains(expected))
                first.insert(expected, got);
            else if (expected.size() <= 20)
                QCOMPARE(got.constData(), first.value(expected).constData());
        }
    }

    // A column's previous text is its own: another column's run does not leak into it.
    void columnsKeepTheirOwnTexts() {
        TextPool pool(3);
        for (int row = 0; row < 10; ++row) {
            const QByteArray a = row % 2 ? "一般" : "容易";
            QCOMPARE(pool.text(0, a.constData(), a.size()), QString::fromUtf8(a));
            QCOMPARE(pool.text(2, "课本", qstrlen("课本")), QString("课本"));
            const QByteArray b = QByteArray::number(row);
            QCOMPARE(pool.text(1, b.constData(), b.size()), QString::fromUtf8(b));
        }
        // Outside the columns it was made for, a text is decoded plainly.
        QCOMPARE(pool.text(3, "x", 1), QString("x"));
        QCOMPARE(pool.text(-1, "y", 1), QString("y"));
    }
};

QTEST_APPLESS_MAIN(TestTextPool)
#include "test_text_pool.moc"

/*
 * Checks the conversion of numbers to Chinese numerals at three levels: a group of up to four
 * digits, a whole double with sign and fraction, and the digits after the decimal point. Most
 * cases are table rows pairing an input with the expected numeral, where an empty string means
 * that no numeral exists.
 */
#include "uNumeric_C_Operate.h"

#include <QTest>

#include <cmath>
#include <limits>

class TestNumericCOperate : public QObject {
    Q_OBJECT
private slots:
    void fourDigits_data();
    void fourDigits();
    void number_data();
    void number();
    void teensStartWithTen();
    void decimals_data();
    void decimals();
};

// The accepted range is 0 to 9999; -1 and 10000 just outside it give an empty string. A leading
// ten drops its 一, so 10 is 十, but 110 keeps it as 一百一十. A run of inner zeros is read as one 零, as
// in 1001.
void TestNumericCOperate::fourDigits_data() {
    QTest::addColumn<int>("n");
    QTest::addColumn<QString>("expected");
    const QList<QPair<int, const char*>> cases = {
        {0, "零"},      {5, "五"},          {10, "十"},          {15, "十五"},
        {20, "二十"},   {100, "一百"},      {101, "一百零一"},   {110, "一百一十"},
        {1001, "一千零一"}, {1010, "一千零一十"}, {9999, "九千九百九十九"}, {1100, "一千一百"},
        {2005, "二千零五"}, {-1, ""},       {10000, ""},
    };
    for (const auto& [n, expected] : cases)
        QTest::addRow("%d", n) << n << QString::fromUtf8(expected);
}

void TestNumericCOperate::fourDigits() {
    QFETCH(int, n);
    QFETCH(QString, expected);
    QCOMPARE(FourDigitsToChinese(n), expected);
}

void TestNumericCOperate::number_data() {
    QTest::addColumn<double>("x");
    QTest::addColumn<QString>("expected");
    // Digits are read in groups of four. 10010 splits into 1 and 0010, giving 一万零十, where the ten
    // has no 一 although 1010 has one. 11000 needs no 零 because its lower group starts with a
    // thousand. 2147483647 and 2147483648 sit on either side of the upper limit.
    const QList<QPair<double, const char*>> cases = {
        {0, "零"},
        {12, "十二"},
        {10000, "一万"},
        {10001, "一万零一"},
        {10010, "一万零十"},
        {11000, "一万一千"},
        {100000, "十万"},
        {1000000, "一百万"},
        {100000000, "一亿"},
        {100010000, "一亿零一万"},
        {200000001, "二亿零一"},
        {100000001, "一亿零一"},
        {-5, "负五"},
        {3.14, "三点一四"},
        {0.5, "零点五"},
        {2.0, "二"},
        {1000, "一千"},
        {2147483647, "二十一亿四千七百四十八万三千六百四十七"},
        // The integer part must fit a signed 32-bit integer; beyond that, and for what is no
        // number at all, there is no numeral.
        {2147483648.0, ""},
        {-2147483649.0, ""},
        {1e300, ""},
        {std::numeric_limits<double>::quiet_NaN(), ""},
        {std::numeric_limits<double>::infinity(), ""},
    };
    // Seventeen digits keep the row names distinct; plain %g would name both 2147483647 and
    // 2147483648 as 2.14748e+09.
    for (const auto& [x, expected] : cases)
        QTest::addRow("%.17g", x) << x << QString::fromUtf8(expected);
}

void TestNumericCOperate::number() {
    QFETCH(double, x);
    QFETCH(QString, expected);
    QCOMPARE(NumberToChinese(x), expected);
}

void TestNumericCOperate::teensStartWithTen() {
    // Splitting on an empty separator yields single characters plus an empty string at each end.
    // Skipping the empty ones puts 一 at index 0, which is what n - 11 relies on.
    const QStringList ones = QString::fromUtf8("一二三四五六七八九").split(QString(), Qt::SkipEmptyParts);
    for (int n = 11; n <= 19; ++n)
        QCOMPARE(NumberToChinese(n), QString::fromUtf8("十") + ones.at(n - 11));
    // Above nine thousand nine hundred and ninety-nine no group leaves a "零万" behind.
    for (double x : {100000001.0, 200000001.0, 100010000.0, 300000500.0, 1000000000.0})
        QVERIFY2(!NumberToChinese(x).contains(QString::fromUtf8("零万")),
                 qPrintable(NumberToChinese(x)));
}

// The digits are passed as text so that leading zeros survive: 05 becomes 点零五. Trailing zeros are
// dropped, and when nothing remains the 点 goes too.
void TestNumericCOperate::decimals_data() {
    QTest::addColumn<QString>("digits");
    QTest::addColumn<QString>("expected");
    QTest::newRow("14") << "14" << QString::fromUtf8("点一四");
    QTest::newRow("trailing zeros") << "1200" << QString::fromUtf8("点一二");
    QTest::newRow("inner zero") << "05" << QString::fromUtf8("点零五");
    QTest::newRow("only zeros") << "000" << QString();
    QTest::newRow("none") << "" << QString();
}

void TestNumericCOperate::decimals() {
    QFETCH(QString, digits);
    QFETCH(QString, expected);
    QCOMPARE(DecimalDigitsToChinese(digits), expected);
}

QTEST_APPLESS_MAIN(TestNumericCOperate)
#include "test_numeric_c_operate.moc"

#include "GridView.h"

#include <QHeaderView>
#include <QStandardItemModel>
#include <QtTest>

namespace {
QStandardItemModel* makeModel(const QStringList& captions, QObject* parent) {
    auto* model = new QStandardItemModel(3, int(captions.size()), parent);
    model->setHorizontalHeaderLabels(captions);
    return model;
}
} // namespace

class TestGridHeaderView : public QObject {
    Q_OBJECT
private slots:
    // A fixed header height is taken without measuring the captions; a free one still follows
    // them, so a caption of two lines gets a taller header.
    void headerHeightFixedOrFromTheCaptions() {
        const QStringList oneLine{QStringLiteral("层级"), QStringLiteral("题型")};
        const QStringList twoLines{QStringLiteral("层级"), QStringLiteral("题型\n说明")};

        GridView free;
        free.setDataModel(makeModel(oneLine, &free));
        const int oneLineHeight = free.horizontalHeader()->sizeHint().height();
        free.setDataModel(makeModel(twoLines, &free));
        QVERIFY(free.horizontalHeader()->sizeHint().height() > oneLineHeight);

        GridView fixed;
        fixed.setDataModel(makeModel(twoLines, &fixed));
        fixed.setHeaderHeight(46);
        fixed.resize(300, 200);
        fixed.show();
        QVERIFY(QTest::qWaitForWindowExposed(&fixed));
        QCOMPARE(fixed.horizontalHeader()->sizeHint().height(), 46);
        QCOMPARE(fixed.horizontalHeader()->height(), 46);
        // The rows start right under the header.
        QCOMPARE(fixed.viewport()->geometry().top(), fixed.horizontalHeader()->geometry().bottom() + 1);
    }
};

QTEST_MAIN(TestGridHeaderView)
#include "test_grid_header_view.moc"

#include "GridView.h"
#include "RowNumberHeader.h"

#include <QHeaderView>
#include <QPixmap>
#include <QStandardItemModel>
#include <QTableView>
#include <QtTest>

namespace {
// The width the table's own row header asks for, on the same model.
int plainWidth(QAbstractItemModel* model, const QFont& font) {
    QTableView plain;
    plain.setModel(model);
    plain.verticalHeader()->setFont(font);
    return plain.verticalHeader()->sizeHint().width();
}
} // namespace

class TestRowNumberHeader : public QObject {
    Q_OBJECT
private slots:
    // The kept sizes must give the width the table's own header measures, load after load,
    // as the numbers grow, with another font, and for a header that carries a picture.
    void widthAsTheTablesOwnHeader() {
        QStandardItemModel model(9, 2);
        GridView grid;
        grid.setDataModel(&model);
        QVERIFY(qobject_cast<RowNumberHeader*>(grid.verticalHeader()));
        QHeaderView* rows = grid.verticalHeader();
        const QFont normal = rows->font();
        const int nineRows = plainWidth(&model, normal);
        QCOMPARE(rows->sizeHint().width(), nineRows);

        const struct {
            const char* what;
            int rowCount;
        } loads[] = {{"a thousand rows", 1000}, {"again", 1000}, {"nine again", 9},
                     {"a hundred thousand", 100000}};
        for (const auto& load : loads) {
            model.setRowCount(load.rowCount);
            QVERIFY2(rows->sizeHint().width() == plainWidth(&model, normal), load.what);
        }
        QVERIFY(rows->sizeHint().width() > nineRows); // six digits need more room than one

        QFont big = normal;
        big.setPointSize(normal.pointSize() * 2);
        rows->setFont(big);
        QCOMPARE(rows->sizeHint().width(), plainWidth(&model, big));
        QVERIFY(rows->sizeHint().width() > plainWidth(&model, normal));
        rows->setFont(normal);

        model.setRowCount(9);
        QPixmap picture(40, 10);
        picture.fill(Qt::red);
        model.setVerticalHeaderItem(4, new QStandardItem(QIcon(picture), QStringLiteral("5")));
        QCOMPARE(rows->sizeHint().width(), plainWidth(&model, normal));
    }
};

QTEST_MAIN(TestRowNumberHeader)
#include "test_row_number_header.moc"

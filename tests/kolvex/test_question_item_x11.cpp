#include "QuestionItemFixture.h"

#include "PickListCombo.h"

#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QSpinBox>
#include <QTabBar>
#include <QTabWidget>
#include <QTextLayout>
#include <QVBoxLayout>
#include <QtTest>

namespace {

// Characters of `text` that no installed font can draw in `font` (fallback fonts included).
QString missingGlyphs(const QString& text, const QFont& font) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QString missing;
    for (const QGlyphRun& run : layout.glyphRuns())
        if (run.glyphIndexes().contains(0))
            missing += run.rawFont().familyName() + u' ';
    return missing;
}

// A piece of a screen capture: a printed exercise line in Chinese on paper.
QImage capturedExercise() {
    QImage image(420, 90, QImage::Format_RGB32);
    image.fill(QColor(250, 248, 240));
    QPainter p(&image);
    p.setPen(QColor(30, 30, 30));
    QFont font(QStringLiteral("Noto Serif CJK SC"));
    font.setPixelSize(22);
    p.setFont(font);
    p.drawText(QRect(10, 10, 400, 70), Qt::AlignLeft | Qt::TextWordWrap,
               QStringLiteral("3. 解方程：2x + 5 = 17，求 x 的值。"));
    p.setPen(QPen(QColor(0, 170, 60), 3));
    p.drawEllipse(QPoint(360, 55), 20, 14); // the teacher's green tick
    return image;
}

} // namespace

// The item on a real X server with a captured picture and formatted Chinese text: laid out as
// the attribute panel left of the five part pages, every caption drawable, grabbed from the screen.
class TestQuestionItemX11 : public QObject {
    Q_OBJECT
private slots:
    void itemOnScreen() {
        QuestionItemFixture f;
        TfraQuestionItem* item = f.item;
        f.host.resize(1000, 640);
        auto* layout = new QVBoxLayout(&f.host);
        layout->setContentsMargins(0, 0, 0, 0);
        layout->addWidget(item);
        item->SetOriginalCode(QStringLiteral("第3题"));
        item->SetPoint(QStringLiteral("一元一次方程"));
        item->SetSrc(QStringLiteral("七年级期中试卷"));
        item->SetDifficulty(QStringLiteral("较难"));
        fixture::writeFormattedText(item->rveQuestion);
        InsertPicture(item->rveQuestion, capturedExercise(), NewId());
        f.host.show();
        QVERIFY(QTest::qWaitForWindowExposed(&f.host));
        QTest::qWait(300);

        // The panel is left of the pages, its items top to bottom as laid out.
        const QPoint panel = item->loCtrlItem->mapTo(item, QPoint(0, 0));
        const QPoint pages = item->pcQuestionItem->mapTo(item, QPoint(0, 0));
        QVERIFY(panel.x() < pages.x());
        const QList<QWidget*> order{item->txtEdtOriginalCode,
                                    item->spinEdtLevel,
                                    item->cbbDifficulty,
                                    item->btnEditConst,
                                    item->cbbQuesType,
                                    item->mmoPoint,
                                    item->mmoSrc,
                                    item->mmoDescription};
        for (int i = 1; i < order.size(); ++i)
            QVERIFY2(order[i - 1]->mapTo(item, QPoint(0, 0)).y() <
                         order[i]->mapTo(item, QPoint(0, 0)).y(),
                     qPrintable(order[i]->objectName()));
        QVERIFY(item->rveQuestion->isVisible());

        // Every Chinese text on show can be drawn.
        QStringList texts = TfraQuestionItem::partCaptions();
        for (QLabel* label : item->loCtrlItem->findChildren<QLabel*>())
            texts << label->text();
        texts << item->btnEditConst->text() << item->Description() << item->Src();
        for (const QString& text : texts)
            QCOMPARE(missingGlyphs(text, item->font()), QString());
        QCOMPARE(missingGlyphs(item->rveQuestion->toPlainText(),
                               item->rveQuestion->document()->defaultFont()),
                 QString());

        // The captured picture is on screen: its green mark shows inside the part editor (the
        // screen is grabbed again until the window has been painted).
        const QString shot = QDir::temp().filePath("kx_question_item_x11.png");
        QImage screen;
        const auto greenInEditor = [&] {
            screen = f.host.screen()->grabWindow(0).toImage();
            const QRect editor(item->rveQuestion->viewport()->mapToGlobal(QPoint(0, 0)),
                               item->rveQuestion->viewport()->size());
            int green = 0;
            for (int y = editor.top(); y <= editor.bottom(); ++y)
                for (int x = editor.left(); x <= editor.right(); ++x) {
                    const QRgb c = screen.pixel(x, y);
                    green += qGreen(c) > 140 && qRed(c) < 60 && qBlue(c) < 110;
                }
            return green;
        };
        QTRY_VERIFY_WITH_TIMEOUT(greenInEditor() > 50, 10000);
        QVERIFY(screen.save(shot));
        qInfo() << "screen" << shot;
    }
};

QTEST_MAIN(TestQuestionItemX11)
#include "test_question_item_x11.moc"

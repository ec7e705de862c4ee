#include "ChineseTexts.h"

#include <QApplication>
#include <QFontDatabase>
#include <QFontInfo>
#include <QMessageBox>
#include <QPushButton>
#include <QtTest>

class TestChineseTexts : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() { QVERIFY(InstallChineseTexts(*qApp)); }

    void qtButtonsSpeakChinese() {
        QMessageBox box(QMessageBox::Warning, "提示", "确实要删除吗？",
                        QMessageBox::Yes | QMessageBox::No);
        QCOMPARE(box.button(QMessageBox::Yes)->text().remove('&'), QString("是(Y)"));
        QCOMPARE(box.button(QMessageBox::No)->text().remove('&'), QString("否(N)"));
        if (qEnvironmentVariableIsSet("KX_SCREENSHOT_DIR")) {
            box.show();
            box.grab().save(qEnvironmentVariable("KX_SCREENSHOT_DIR") + "/chinese_box.png");
        }
    }

    void applicationFontHasTheChineseCharacters() {
        const QFontInfo info(qApp->font());
        QVERIFY2(info.family().contains("CJK") || info.family().contains("WenQuanYi"),
                 qPrintable(info.family()));
        QVERIFY(QFontDatabase::writingSystems(info.family())
                    .contains(QFontDatabase::SimplifiedChinese));
    }
};

QTEST_MAIN(TestChineseTexts)
#include "test_chinese_texts.moc"

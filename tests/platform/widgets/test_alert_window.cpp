/*
 * Opens real alert windows and checks their title, text, visibility and lifetime. A QPointer
 * follows each alert and turns null once the window object is destroyed, so the tests see deletion
 * and not just hiding.
 */
#include "AlertWindow.h"

#include <QApplication>
#include <QLineEdit>
#include <QPointer>
#include <QtTest>

class TestAlertWindow : public QObject {
    Q_OBJECT
private slots:
    void titledByKind_data() {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QString>("title");
        QTest::newRow("warning") << int(AlertWindow::Kind::Warning) << "警告";
        QTest::newRow("notice") << int(AlertWindow::Kind::Notice) << "提示";
    }
    void titledByKind() {
        QFETCH(int, kind);
        QFETCH(QString, title);
        // The test closes this alert itself, and closing must also delete it.
        QPointer<AlertWindow> alert =
            AlertWindow::popup(AlertWindow::Kind(kind), "热键 F2 已被其他程序占用。", 0);
        QCOMPARE(alert->title(), title);
        QCOMPARE(alert->windowTitle(), title);
        QCOMPARE(alert->text(), QString("热键 F2 已被其他程序占用。"));
        QVERIFY(alert->isVisible());
        const QString png = QDir::temp().filePath(QString("alert_%1.png").arg(kind));
        QVERIFY(alert->grab().save(png));
        alert->close();
        // Retries while events run, since the deletion may come after close returns.
        QTRY_VERIFY(alert.isNull());
    }

    // The notice neither blocks nor takes the focus, and goes away by itself.
    void nonModalAndClosesItself() {
        QLineEdit work;
        work.show();
        work.activateWindow();
        work.setFocus();
        QPointer<AlertWindow> alert =
            AlertWindow::popup(AlertWindow::Kind::Warning, "数据服务端口无法使用。", 100);
        QVERIFY(!alert->isModal());
        QVERIFY(QApplication::activeModalWidget() == nullptr);
        QVERIFY(alert->testAttribute(Qt::WA_ShowWithoutActivating));
        // The last argument above was 100; the generous limit here keeps a slow machine from
        // failing the test.
        QTRY_VERIFY_WITH_TIMEOUT(alert.isNull(), 10000);
    }
};

QTEST_MAIN(TestAlertWindow)
#include "test_alert_window.moc"

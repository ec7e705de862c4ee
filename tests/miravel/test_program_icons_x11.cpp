// Every icon the programs show is drawn, on a real X display as on a user's desktop: the
// viewer's toolbar, the icons the notebook and the upload server take from the style, and the
// toolbar of the file dialog the programs open. A missing image plugin or icon theme leaves
// such icons as blank squares, with only their tooltips telling what they are.
#include "uMiravel_Quorvan_Main.h"

#include <QAction>
#include <QApplication>
#include <QFileDialog>
#include <QStyle>
#include <QToolButton>
#include <QtTest>

namespace {

// How many pixels of the icon, drawn at toolbar size, can be seen.
int visiblePixels(const QIcon& icon) {
    const QImage image = icon.pixmap(QSize(24, 24)).toImage().convertToFormat(QImage::Format_ARGB32);
    int visible = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            visible += qAlpha(image.pixel(x, y)) > 32;
    return visible;
}

} // namespace

class TestProgramIconsX11 : public QObject {
    Q_OBJECT

private slots:
    void viewerToolbarIconsAreDrawn() {
        TfrmMiravel_Quorvan_Main window;
        int icons = 0;
        for (QAction* action : window.actions()) {
            if (action->icon().isNull() && action->toolTip().isEmpty())
                continue;
            ++icons;
            QVERIFY2(!action->icon().isNull(), qPrintable(action->objectName()));
            QVERIFY2(visiblePixels(action->icon()) > 20, qPrintable(action->toolTip()));
        }
        QCOMPARE(icons, 7);
    }

    void styleIconsTheProgramsUseAreDrawn_data() {
        QTest::addColumn<int>("icon");
        QTest::newRow("thumbnail still loading") << int(QStyle::SP_FileIcon);
        QTest::newRow("clear the pack search") << int(QStyle::SP_LineEditClearButton);
        QTest::newRow("find a pack") << int(QStyle::SP_FileDialogContentsView);
        QTest::newRow("upload server tray") << int(QStyle::SP_DriveNetIcon);
        QTest::newRow("message box warning") << int(QStyle::SP_MessageBoxWarning);
        QTest::newRow("message box question") << int(QStyle::SP_MessageBoxQuestion);
        QTest::newRow("message box error") << int(QStyle::SP_MessageBoxCritical);
    }
    void styleIconsTheProgramsUseAreDrawn() {
        QFETCH(int, icon);
        const QIcon drawn = QApplication::style()->standardIcon(QStyle::StandardPixmap(icon));
        QVERIFY(!drawn.isNull());
        QVERIFY(visiblePixels(drawn) > 20);
    }

    void fileDialogToolbarIsDrawn() {
        QFileDialog dialog(nullptr, QStringLiteral("打开图片"), QDir::tempPath());
        dialog.setOption(QFileDialog::DontUseNativeDialog);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        const QStringList buttons = {QStringLiteral("backButton"), QStringLiteral("forwardButton"),
                                     QStringLiteral("toParentButton"),
                                     QStringLiteral("newFolderButton"),
                                     QStringLiteral("listModeButton"),
                                     QStringLiteral("detailModeButton")};
        for (const QString& name : buttons) {
            auto* button = dialog.findChild<QToolButton*>(name);
            QVERIFY2(button, qPrintable(name));
            QVERIFY2(visiblePixels(button->icon()) > 20, qPrintable(name));
        }
    }
};

QTEST_MAIN(TestProgramIconsX11)
#include "test_program_icons_x11.moc"

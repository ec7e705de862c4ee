// Opening a picture from the question-input page on a real X display: the built viewer, copied
// into the test's own program folder, is started because none runs, and shows the opened picture
// with the thumbnails of its folder; closing the notebook's main window ends that viewer.
#include "../support/BuiltPrograms.h"
#include "../support/DataModuleFixture.h"

#include "uFraModuleQuestionInput.h"
#include "uSendText.h"
#include "uVarnokMain.h"

#include <QAction>
#include <QElapsedTimer>
#include <QProcess>
#include <QtTest>

#include <csignal>
#include <memory>

namespace {

constexpr int kBoundMs = 20000;

// The first window on the display whose caption is `caption` (0 when there is none).
qulonglong windowNamed(const QString& caption) {
    QProcess search;
    search.start("xdotool", {"search", "--name", "^" + caption + "$"});
    if (!search.waitForFinished(5000))
        return 0;
    return QString::fromLatin1(search.readAllStandardOutput()).split('\n').value(0).toULongLong();
}

qint64 windowPid(qulonglong window) {
    QProcess query;
    query.start("xdotool", {"getwindowpid", QString::number(window)});
    if (!query.waitForFinished(5000))
        return 0;
    return QString::fromLatin1(query.readAllStandardOutput()).trimmed().toLongLong();
}

QImage solid(QColor colour) {
    QImage image(320, 240, QImage::Format_RGB32);
    image.fill(colour);
    return image;
}

// How many pixels of the screen are pure red, pure green and pure blue.
struct Colours {
    int red = 0, green = 0, blue = 0;
    // The opened picture large (it fills most of the window) and two thumbnails.
    bool pictureWithThumbnails() const { return red > 100000 && green > 5000 && blue > 5000; }
};
Colours coloursOf(const QImage& picture) {
    const QImage screen = picture.convertToFormat(QImage::Format_RGB32);
    Colours found;
    for (int y = 0; y < screen.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(screen.constScanLine(y));
        for (int x = 0; x < screen.width(); ++x) {
            found.red += line[x] == qRgb(255, 0, 0);
            found.green += line[x] == qRgb(0, 255, 0);
            found.blue += line[x] == qRgb(0, 0, 255);
        }
    }
    return found;
}

// A screenshot of the whole display taken the way a user would, with ImageMagick.
QImage screenshot(const QString& file) {
    QImage screen;
    if (QProcess::execute("import", {"-window", "root", file}) == 0)
        screen.load(file);
    return screen;
}

} // namespace

class TestOpenPictureViewerX11 : public QObject {
    Q_OBJECT

    QTemporaryDir m_runtime;
    std::unique_ptr<DataModuleFixture> m_fixture;
    QString m_viewerProgram;

    QList<qint64> viewers() const { return processesRunning(m_viewerProgram); }

private slots:
    void initTestCase() {
        QVERIFY(m_runtime.isValid());
        // The viewer's command socket lives here, so no viewer running elsewhere is ever told
        // anything and ours is never found by anybody else.
        qputenv("XDG_RUNTIME_DIR", m_runtime.path().toLocal8Bit());
        m_fixture = std::make_unique<DataModuleFixture>();
        QVERIFY(m_fixture->dir.isValid());
        QVERIFY(copyFromBuiltProgramFolder({"Miravel"}, QDir(m_fixture->dir.path())));
        m_viewerProgram = m_fixture->dir.filePath("Miravel");
        QVERIFY(IniOptions->LoadFromFile(m_fixture->dir.filePath("conf_sv5.ini")));
        m_fixture->dm->DataModuleCreate();
    }
    void cleanupTestCase() {
        for (const qint64 pid : viewers())
            ::kill(pid_t(pid), SIGKILL);
        m_fixture.reset();
    }

    void openedPictureShowsInTheStartedViewerWhichEndsWithTheNotebook() {
        QTemporaryDir pictures;
        const QString opened = pictures.filePath("题目.png");
        QVERIFY(solid(Qt::red).save(opened));
        QVERIFY(solid(Qt::green).save(pictures.filePath("第二题.png")));
        QVERIFY(solid(Qt::blue).save(pictures.filePath("第三题.png")));
        QVERIFY(viewers().isEmpty());

        auto main = std::make_unique<TfrmVarnokMain>();
        TfraModuleQuestionInput page;
        page.InitModuleLayout();
        m_fixture->messages.fileAnswers << opened;
        page.actC_Open->trigger();

        // The viewer started from our program folder and its window is on the display.
        qulonglong window = 0;
        QVERIFY(QTest::qWaitFor(
            [&] { return (window = windowNamed(viewerCompanion().caption)) != 0; }, kBoundMs));
        QVERIFY(QTest::qWaitFor([&] { return viewers().size() == 1; }, kBoundMs));
        const qint64 viewer = viewers().constFirst();
        QCOMPARE(windowPid(window), viewer);

        // The opened picture large and, once the pointer rests on the collapsed thumbnail tab at
        // the window's left edge, the folder's two other pictures as thumbnails: green and blue
        // can only come from them.
        const QString shot = pictures.filePath("screen.png");
        QImage screen;
        Colours colours;
        QElapsedTimer waited;
        waited.start();
        do {
            QProcess::execute("xdotool",
                              {"mousemove", "--window", QString::number(window), "10", "60"});
            QTest::qWait(200);
            screen = screenshot(shot);
            colours = coloursOf(screen);
        } while (!colours.pictureWithThumbnails() && waited.elapsed() < kBoundMs);
        if (const QByteArray keep = qgetenv("KX_KEEP_SCREENSHOT"); !keep.isEmpty())
            screen.save(QString::fromLocal8Bit(keep));
        QVERIFY(!screen.isNull());
        QVERIFY2(colours.pictureWithThumbnails(),
                 qPrintable(QStringLiteral("red %1 green %2 blue %3")
                                .arg(colours.red)
                                .arg(colours.green)
                                .arg(colours.blue)));

        // Closing the notebook closes the viewer.
        main.reset();
        QVERIFY(QTest::qWaitFor([&] { return viewers().isEmpty(); }, kBoundMs));
    }
};

QTEST_MAIN(TestOpenPictureViewerX11)
#include "test_open_picture_viewer_x11.moc"

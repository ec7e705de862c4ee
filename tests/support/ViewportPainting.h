#pragma once

// Checks of a view whose viewport may paint itself alone (OpaqueViewport): what the screen shows
// must be what it showed when Qt painted the widgets beneath the viewport every time.

#include "BuiltInSkin.h"
#include "ImageCompare.h"
#include "OpaqueViewport.h"

#include <QAbstractScrollArea>
#include <QApplication>
#include <QBackingStore>
#include <QDir>
#include <QPainter>
#include <QScreen>
#include <QVBoxLayout>
#include <QtTest>

namespace viewportpainting {

// Counts the paint events one widget receives.
struct PaintCounter : QObject {
    QWidget* widget;
    int count = 0;
    explicit PaintCounter(QWidget* w) : widget(w) { w->installEventFilter(this); }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == widget && event->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

// A style sheet for views of class `selector`, and whether its viewport may paint alone.
struct Sheet {
    const char* name;
    QString text;
    bool opaque;
};

// A small picture of one opaque colour: as a background it covers only its own corner.
inline QString cornerPicture() {
    const QString path = QDir::temp().filePath(QStringLiteral("viewport-corner-%1.png")
                                                   .arg(QCoreApplication::applicationPid()));
    QImage picture(8, 8, QImage::Format_RGB32);
    picture.fill(QColor(0x30, 0x90, 0x30));
    picture.save(path);
    return path;
}

inline QList<Sheet> sheets(const QString& selector) {
    const auto rule = [&selector](const QString& body) { return selector + " { " + body + " }"; };
    return {
        {"built-in skin", builtInSkin(), true},
        {"no style sheet", QString(), true},
        {"opaque background", rule("background: #fff8e0;"), true},
        {"transparent background", rule("background: transparent;"), false},
        {"half-transparent background", rule("background: rgba(255, 255, 255, 120);"), false},
        {"gradient background",
         rule("background: qlineargradient(x1:0, y1:0, x2:0, y2:1, stop:0 #ffffff, stop:1 #a0b0ff);"),
         false},
        {"picture in a corner", rule("background: url(" + cornerPicture() + ") no-repeat;"), false},
    };
}

// A data table of every sheet for views of class `selector` with every state of `states`:
// columns "sheet", "opaque" and "state".
inline void addSheetRows(const QString& selector, const QList<QPair<const char*, int>>& states) {
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<bool>("opaque");
    QTest::addColumn<int>("state");
    for (const Sheet& sheet : sheets(selector))
        for (const auto& state : states)
            QTest::addRow("%s, %s", sheet.name, state.first) << sheet.text << sheet.opaque << state.second;
}

// The pixels the screen shows of a window: its backing store, as the platform holds it.
inline QImage shownPixels(QWidget* window) {
    return window->screen()->grabWindow(window->winId()).toImage().convertToFormat(QImage::Format_RGB32);
}

// Paints over a widget straight into its window's backing store, where only a paint of that
// widget or of what lies beneath it can paint again.
inline void soil(QWidget* window, QWidget* widget) {
    const QRect area(widget->mapTo(window, QPoint()), widget->size());
    QBackingStore* store = window->backingStore();
    store->beginPaint(area);
    QPainter painter(store->paintDevice());
    painter.fillRect(area, Qt::magenta);
    painter.end();
    store->endPaint();
}

// A window of its own colour, so that a view that lets it through shows it, holding `view`.
struct Window : QWidget {
    explicit Window(QWidget* view) {
        QPalette brown = palette();
        brown.setColor(QPalette::Window, QColor(0xc0, 0x80, 0x40));
        setPalette(brown);
        setAutoFillBackground(true);
        auto* layout = new QVBoxLayout(this);
        layout->setContentsMargins(12, 12, 12, 12);
        layout->addWidget(view);
        resize(420, 300);
    }
    // Shown, active (so a style draws it as it will later) and painted.
    bool showPainted() {
        show();
        if (!QTest::qWaitForWindowActive(this))
            return false;
        QCoreApplication::processEvents();
        return true;
    }
};

// The checks of a view in its present state, shown in `window`: the viewport is opaque exactly
// when `opaque`; an update of the viewport alone paints nothing beneath it then, and everything
// beneath it otherwise; what the screen shows now, and after that update over soiled pixels, is
// what it shows once the helper is gone and Qt paints the whole window.
inline void verifyPainting(QWidget* window, QAbstractScrollArea* view, bool opaque) {
    auto* helper = view->findChild<OpaqueViewport*>();
    QVERIFY(helper);
    // Whatever the state's change left to paint is painted before anything is counted.
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(helper->isOpaque(), opaque);
    QCOMPARE(view->viewport()->testAttribute(Qt::WA_OpaquePaintEvent), opaque);
    const QImage live = shownPixels(window);

    PaintCounter beneath(window), viewport(view->viewport());
    soil(window, view->viewport());
    view->viewport()->update();
    QTRY_VERIFY_WITH_TIMEOUT(viewport.count > 0, 20000);
    QCOMPARE(beneath.count > 0, !opaque);
    const QImage repainted = shownPixels(window);

    delete helper;
    QVERIFY(!view->viewport()->testAttribute(Qt::WA_OpaquePaintEvent));
    const int before = beneath.count;
    window->update();
    QTRY_VERIFY_WITH_TIMEOUT(beneath.count > before && viewport.count > 1, 20000);
    const QImage reference = shownPixels(window);

    const QString name = QString::fromLatin1(QTest::currentDataTag());
    if (differingPixels(live, reference) != 0 || differingPixels(repainted, reference) != 0) {
        keepForLooking(live, "viewport", name + "-live");
        keepForLooking(repainted, "viewport", name + "-repainted");
        keepForLooking(reference, "viewport", name + "-reference");
    }
    QCOMPARE(differingPixels(live, reference), 0);
    QCOMPARE(differingPixels(repainted, reference), 0);
}

} // namespace viewportpainting

// The picture editor on 12-megapixel photos, each measure against its floor in the same run:
//  1. "漂白全部" over 10 open questions holding 20 photos (the shown question's two through the
//     window, the other nine through the host) against whitening the same 20 decoded pictures
//     with the bare routine;
//  2. opening the window on a question with 10 photos (built, loaded, shown and painted) against
//     decoding the same 10 JPEGs with QImageReader.
#include "../BenchTiming.h"

#include "LocalThreshold.h"
#include "PartEditor.h"
#include "PartPicture.h"
#include "PartStyle.h"
#include "PictureStore.h"
#include "uFraImageItem.h"
#include "uFraQuestionItem.h"
#include "uIniOptions.h"
#include "uInput_EditItemImages.h"

#include <QApplication>
#include <QBuffer>
#include <QDir>
#include <QElapsedTimer>
#include <QImageReader>
#include <QImageWriter>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextCursor>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

// A photographed page: paper with a shadow across it, noise, and dark strokes of text.
QByteArray photoJpeg(int seed) {
    QImage page(4000, 3000, QImage::Format_RGB32);
    // The seed fixes both noise and strokes, so the same seed gives the same page in every run.
    QRandomGenerator random(seed);
    for (int y = 0; y < page.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(page.scanLine(y));
        for (int x = 0; x < page.width(); ++x) {
            // The shade falls from 200 at the top left to 200 - 59 - 29 = 112 at the bottom right.
            // Noise of -8 to 8 keeps v between 104 and 208, so the clamps are not reached.
            const int shade = 200 - x * 60 / page.width() - y * 30 / page.height();
            const int v = qBound(0, shade + int(random.bounded(17)) - 8, 255);
            line[x] = qRgb(v, v, qMin(255, v + 6));
        }
    }
    QPainter painter(&page);
    painter.setPen(QPen(QColor(40, 40, 40), 6));
    // The last row starts at y = 120 + 59 * 46 = 2834 and the last stroke ends by x = 3908, so all
    // strokes stay on the 4000 x 3000 page.
    for (int row = 0; row < 60; ++row)
        for (int word = 0; word < 25; ++word) {
            const int x = 150 + word * 150 + int(random.bounded(30));
            const int y = 120 + row * 46;
            painter.drawLine(x, y, x + 90 + int(random.bounded(40)), y + int(random.bounded(6)));
        }
    // The painter has to let go of the page before the page is encoded.
    painter.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QImageWriter writer(&buffer, "jpeg");
    writer.setQuality(90);
    writer.write(page);
    return bytes;
}

void appendPhoto(TfraQuestionItem* item, const QByteArray& jpeg, int n) {
    PartPicture picture;
    picture.name = QStringLiteral("photo%1").arg(n);
    picture.bytes = jpeg;
    QTextDocument* doc = item->rveQuestion->document();
    // The bytes go into the document's store first, because the format inserted below refers to
    // the picture by the key returned here.
    const QString key = PictureStore::of(doc)->add(picture.bytes);
    QTextCursor cursor(doc);
    // A new cursor stands at the start of the document; without this move a second photo would
    // land before the first.
    cursor.movePosition(QTextCursor::End);
    cursor.insertImage(PictureFormat::make(key, picture));
}

template <typename F> double msOf(F&& work) {
    QElapsedTimer timer;
    timer.start();
    work();
    return ms(timer);
}

// Builds fresh questions on each call, so no run starts from photos an earlier run has already
// whitened. Only the trigger is timed, not the building or loading.
double whitenAllOnce(const std::vector<QByteArray>& photos, PartStyle& style) {
    std::vector<std::unique_ptr<TfraQuestionItem>> questions;
    for (int q = 0; q < 10; ++q) {
        auto item = std::make_unique<TfraQuestionItem>();
        item->InitQuestionItemLayout(&style);
        // Question q takes photos 2q and 2q + 1, up to 18 and 19 for q = 9, so the list must hold
        // at least 20.
        appendPhoto(item.get(), photos.at(2 * q), 2 * q);
        appendPhoto(item.get(), photos.at(2 * q + 1), 2 * q + 1);
        questions.push_back(std::move(item));
    }
    // Declared after the questions, so it is destroyed before them and its pointer and callback do
    // not outlive them.
    TfrmInput_EditItemImages window;
    window.CurQuestionItemIndex = 0;
    // The callback leaves out question cur, which the window handles itself; with cur = 0 it
    // covers questions 1 to 9. The index set above must match the question loaded below.
    window.OnPiaoBaiAllImages = [&](int cur) {
        for (int q = 0; q < int(questions.size()); ++q)
            if (q != cur)
                questions.at(q)->PiaoBaiAllImg();
    };
    window.LoadImages4QuestionItem(questions.front().get());
    return msOf([&] { window.actTool_PiaoBai_AllQues_All->trigger(); });
}

double openWindowOnce(const std::vector<QByteArray>& photos, PartStyle& style) {
    TfraQuestionItem question;
    question.InitQuestionItemLayout(&style);
    for (int i = 0; i < 10; ++i)
        appendPhoto(&question, photos.at(i), i);
    // The window lives inside the timed lambda, so its construction and destruction both count;
    // filling the question does not.
    return msOf([&] {
        TfrmInput_EditItemImages window;
        window.LoadImages4QuestionItem(&question);
        window.show();
        QCoreApplication::processEvents();
        // repaint() paints at once instead of queuing an update, which keeps the painting inside
        // the measured time.
        window.repaint();
        window.hide();
    });
}

} // namespace

int main(int argc, char** argv) {
    // Must come before QApplication, which picks its platform plugin while it is constructed.
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const int runs = runsOption(app.arguments(), 3);

    TIniOptions options;
    options.LoadFromFile(QDir::temp().filePath("bench-image-editor-no-such.ini"));
    IniOptions = &options;
    PartStyle style;

    std::printf("making 20 photos of 4000 x 3000...\n");
    std::vector<QByteArray> photos;
    for (int i = 0; i < 20; ++i)
        photos.push_back(photoJpeg(i + 1));

    // Decoded up front so that the floor times whitening alone. At four bytes a pixel each picture
    // takes 48 MB, about 960 MB for the 20.
    std::vector<QImage> decoded;
    for (const QByteArray& jpeg : photos)
        decoded.push_back(QImage::fromData(jpeg, "JPEG"));
    const imaging::WhiteningSettings settings{options.ConstPiaoBai_WinSize, options.ConstPiaoBai_Offset};

    std::vector<double> ours, floor;
    for (int run = 0; run < runs; ++run) {
        options.EditImageAutoSave = true;
        ours.push_back(whitenAllOnce(photos, style));
        floor.push_back(msOf([&] {
            for (const QImage& picture : decoded)
                imaging::whiten(picture, settings);
        }));
    }
    const double whitenOurs = median(ours), whitenFloor = median(floor);
    report("whiten all: 10 questions, 20 photos (aim 1.3)", whitenOurs, whitenFloor);

    ours.clear();
    floor.clear();
    for (int run = 0; run < runs; ++run) {
        ours.push_back(openWindowOnce(photos, style));
        floor.push_back(msOf([&] {
            for (int i = 0; i < 10; ++i) {
                // QBuffer wants a non-const array; opened read-only, it leaves the photo
                // unchanged.
                QBuffer buffer(const_cast<QByteArray*>(&photos.at(i)));
                buffer.open(QIODevice::ReadOnly);
                QImageReader reader(&buffer, "jpeg");
                reader.read();
            }
        }));
    }
    const double openOurs = median(ours), openFloor = median(floor);
    report("open the window on 10 photos (aim 1.5)", openOurs, openFloor);
    // options is a local of main, so the global pointer is cleared before that object goes away.
    IniOptions = nullptr;
    // The exit status does not depend on the ratios; the aims appear only in the printed labels.
    return 0;
}

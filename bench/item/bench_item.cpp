// Saving and loading a question item whose five parts hold ten 12 MP JPEG photos, against the
// floor of writing, rewriting and reading the same five part documents with one bare statement
// each.

#include "../BenchTiming.h"
#include "DataModuleFixture.h"

#include "PartDocumentWriter.h"
#include "PartEditor.h"
#include "PartItems.h"
#include "PartStyle.h"
#include "Statement.h"
#include "uFraQuestionItem.h"
#include "uRvePublic.h"
#include "uWinPublic.h"

#include <QApplication>
#include <QBuffer>
#include <QElapsedTimer>
#include <QPainter>
#include <QRandomGenerator>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <cstdio>
#include <functional>

using dataset::Connection;
using dataset::Statement;
using dataset::Transaction;

namespace {

// A phone photo of a page: paper in a shadow, lines of dark strokes, sensor noise.
QByteArray photoJpeg(int seed) {
    QImage image(4000, 3000, QImage::Format_RGB32);
    QRandomGenerator random(seed);
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int v = 150 + (x + y) * 90 / 7000 + int(random.bounded(9));
            line[x] = qRgb(v, v, v - 6);
        }
    }
    QPainter p(&image);
    p.setPen(QPen(QColor(30, 30, 40), 5));
    for (int row = 200; row < 2900; row += 120)
        for (int x = 200; x < 3800; x += 90 + int(random.bounded(60)))
            p.drawLine(x, row, x + 50, row + int(random.bounded(60)) - 30);
    p.end();
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "JPEG", 90);
    return bytes;
}

// Two photos in each part, kept as JPEG as a pasted or imported photo is.
void fillParts(TfraQuestionItem& item, const QList<QByteArray>& photos) {
    int next = 0;
    for (PartEditor* part : item.Parts()) {
        QTextCursor(part->document())
            .insertText(QStringLiteral("第%1部分：照片").arg(next / 2 + 1));
        for (int k = 0; k < 2; ++k) {
            QImage placeholder(1, 1, QImage::Format_RGB32);
            InsertPicture(part, placeholder, NewId());
            const int index = int(PartItems::list(*part->document()).size()) - 1;
            PartPicture photo = *PartItems::picture(*part->document(), index);
            photo.bytes = photos[next++];
            PartItems::setPicture(part->document(), index, photo);
        }
    }
}

double medianMs(int runs, const std::function<void()>& work) {
    QList<double> times;
    for (int i = 0; i < runs; ++i) {
        QElapsedTimer timer;
        timer.start();
        work();
        times << timer.nsecsElapsed() / 1e6;
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

} // namespace

int main(int argc, char** argv) {
    useOffscreenUnlessSet();
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, atoi(argv[1])) : 7;

    std::printf("making ten 12 MP photos...\n");
    QList<QByteArray> photos;
    qint64 total = 0;
    for (int i = 0; i < 10; ++i) {
        photos << photoJpeg(i + 1);
        total += photos.last().size();
    }
    std::printf("photos: %.1f MB in all\n", total / 1048576.0);

    DataModuleFixture store;
    store.dm->DataModuleCreate();
    QWidget host;
    PartStyle style;
    auto* item = new TfraQuestionItem(&host);
    item->InitQuestionItemLayout(&style);
    fillParts(*item, photos);
    const QString pack = QStringLiteral("2015060517004210127C96FDDC9964");

    // Insert: a new row each run (a fresh id), as a captured question is saved the first time.
    const double insertMs = medianMs(runs, [&] {
        item->SetId(NewId());
        if (!item->Save(pack))
            std::printf("save failed: %s\n", qPrintable(item->lastError()));
    });
    // Update: the same row again, as the user saves after editing.
    const double updateMs = medianMs(runs, [&] { item->Save(pack); });
    const QString id = item->Id();
    const double loadMs = medianMs(runs, [&] {
        auto* loaded = new TfraQuestionItem(&host);
        loaded->InitQuestionItemLayout(&style);
        loaded->LoadData(id);
        delete loaded;
    });

    // The floor: the five finished documents written by one statement and read back.
    QList<QByteArray> blobs;
    for (PartEditor* part : item->Parts())
        blobs << PartDocumentWriter::save(*part->document());
    Connection& con = *store.dm->conMain;
    const double floorWriteMs = medianMs(runs, [&] {
        Transaction tx(con);
        con.exec("insert into tb_Question (Id, question, answer, annex, similarQuestion,"
                 " improveQuestion) values (?, ?, ?, ?, ?, ?)",
                 {NewId(), blobs[0], blobs[1], blobs[2], blobs[3], blobs[4]});
        tx.commit();
    });
    const auto bareUpdate = [&] {
        Transaction tx(con);
        con.exec("update tb_Question set question = ?, answer = ?, annex = ?, similarQuestion = ?,"
                 " improveQuestion = ? where Id = ?",
                 {blobs[0], blobs[1], blobs[2], blobs[3], blobs[4], id});
        tx.commit();
    };
    const double floorUpdateMs = medianMs(runs, bareUpdate);
    // What the store's page settings cost a rewrite of the row: SQLCipher is built with
    // secure_delete on, so the old pages are zeroed and journalled before they are reused.
    Statement secureDelete(con, "pragma secure_delete");
    secureDelete.step();
    const QString secure = secureDelete.column(0).toString();
    con.exec("pragma secure_delete = 0");
    const double updateInsecureMs = medianMs(runs, bareUpdate);
    con.exec("pragma secure_delete = " + secure);
    const double floorReadMs = medianMs(runs, [&] {
        Statement s(con, "select question, answer, annex, similarQuestion, improveQuestion"
                         " from tb_Question where Id = ?");
        s.bind({id});
        s.step();
        for (int c = 0; c < 5; ++c)
            s.column(c);
    });

    std::printf("median of %d runs\n", runs);
    std::printf("save, new row:      %7.1f ms   floor %7.1f ms   ratio %.2f\n", insertMs,
                floorWriteMs, insertMs / floorWriteMs);
    std::printf("save, existing row: %7.1f ms   floor %7.1f ms   ratio %.2f\n", updateMs,
                floorUpdateMs, updateMs / floorUpdateMs);
    std::printf("load:               %7.1f ms   floor %7.1f ms   ratio %.2f\n", loadMs, floorReadMs,
                loadMs / floorReadMs);
    std::printf("(the store's secure_delete is %s; the bare update with it off: %.1f ms)\n",
                qPrintable(secure), updateInsecureMs);
    std::printf("aim: under 300 ms each\n");
    return insertMs < 300 && updateMs < 300 && loadMs < 300 ? 0 : 1;
}

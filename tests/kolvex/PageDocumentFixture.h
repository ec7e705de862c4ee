#pragma once

// Questions with five parts (text and pictures) in a fixture store with a connected data module,
// for the page document, the export module and the random test.

#include "../support/DataModuleFixture.h"

#include "PartDocumentWriter.h"
#include "PartPicture.h"
#include "PictureStore.h"
#include "uDmMain.h"

#include <QBuffer>
#include <QImage>
#include <QPainter>
#include <QTextCursor>
#include <QTextDocument>

namespace pagefixture {

// The public bank's two packs in the shipped seed, and their categories.
inline const QString PackA = QStringLiteral("2015060517004210127C96FDDC9964");
inline const QString CategoryA = QStringLiteral("20150605170040046975B294FC98E4");
inline const QString PackB = QStringLiteral("20150605213110066EDE3B448EDC84");
inline const QString CategoryB = QStringLiteral("20150605213108752BB450E8FBEF04");

inline QByteArray png(int w, int h, QColor ink = QColor(20, 60, 200)) {
    QImage image(w, h, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, w / 2, h / 3, ink);
    p.drawLine(0, h - 1, w - 1, 0);
    p.end();
    QByteArray out;
    QBuffer buffer(&out);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return out;
}

// A part document of one paragraph of text followed by the pictures (bytes as given, named).
inline QByteArray part(const QString& text, const QList<QByteArray>& pictures = {},
                       const QString& pictureName = QStringLiteral("20240101000000000PIC")) {
    QTextDocument doc;
    QTextCursor c(&doc);
    c.insertText(text);
    for (const QByteArray& bytes : pictures) {
        PartPicture picture;
        picture.bytes = bytes;
        picture.name = pictureName;
        c.insertImage(PictureFormat::make(PictureStore::of(&doc)->add(bytes), picture));
    }
    return PartDocumentWriter::save(doc);
}

struct Question {
    QString id;
    QString packId = PackA;
    int lvl = 1;
    QString description;
    QString examPoint;
    QString difficulty;
    QString quesType;
    QString captureDate = QStringLiteral("2024-05-03 00:00:00");
    QString originalCode;
    QString publicId;
    QByteArray question, answer, annex, similar, improve;
};

// Inserts the question and returns its rowid (the 编号 the bank shows).
inline qint64 insert(const Question& q) {
    ExecSQL(QStringLiteral(
                "insert into tb_Question (Id, packId, posId, captureDate, lvl, description, "
                "examPoint, difficulty, quesType, originalCode, publicId, question, answer, annex, "
                "similarQuestion, improveQuestion) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            {q.id, q.packId, q.id, q.captureDate, q.lvl, q.description, q.examPoint, q.difficulty,
             q.quesType, q.originalCode, q.publicId.isEmpty() ? QVariant() : q.publicId,
             q.question.isNull() ? QVariant() : q.question, q.answer.isNull() ? QVariant() : q.answer,
             q.annex.isNull() ? QVariant() : q.annex, q.similar.isNull() ? QVariant() : q.similar,
             q.improve.isNull() ? QVariant() : q.improve});
    return OpenSQL(QStringLiteral("select rowid from tb_Question where Id = ?"), {q.id})
        ->value(QStringLiteral("rowid"))
        .toLongLong();
}

// A question whose five parts say which question and which part they are ("题干1", "答案1", …).
inline Question fivePartQuestion(const QString& id, int n) {
    Question q;
    q.id = id;
    q.question = part(QStringLiteral("题干%1").arg(n));
    q.answer = part(QStringLiteral("答案%1").arg(n));
    q.annex = part(QStringLiteral("错误%1").arg(n));
    q.similar = part(QStringLiteral("同类%1").arg(n));
    q.improve = part(QStringLiteral("提高%1").arg(n));
    return q;
}

// The fixture store with a running data module connection.
struct Store : DataModuleFixture {
    Store() { connectOnly(); }
};

} // namespace pagefixture

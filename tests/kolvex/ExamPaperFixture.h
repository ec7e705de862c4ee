#pragma once

// An exam paper in the public bank, a class with two students, and a started data module, for
// the registration tests (offscreen and under X).
//
// Public bank, category cP "初一数学" (初1, 上学期, 数学):
//   P "期中考试"  questions q1 … q10 numbered 1 … 10 but for 5 (no q5), q7b also numbered 7,
//                q0 without a number
//   Q "期末考试"  question r3 numbered 3
// Class 初一(1): s1 张三 (ZS), s2 李四 (LS).
// Every question has all columns filled and five part documents with a picture each.

#include "../support/DataModuleFixture.h"

#include "PartDocumentWriter.h"
#include "uRvePublic.h"

#include <QPainter>
#include <QTextDocument>

namespace paper {

inline QString fixtureSql() {
    return QStringLiteral(
        "insert into tb_Category (id, uId, title, NianJi, XueQi, XueKe) values"
        " ('cP', '888888ABCD', '初一数学', '初1', '上学期', '数学');"
        "insert into tb_Pack (Id, PID, cateId, Title) values"
        " ('P', '-1', 'cP', '期中考试'), ('Q', '-1', 'cP', '期末考试');"
        "insert into tb_Ban (Id, BanJi, RiQi_Update) values ('b1', '初一(1)', '2015-06-01');"
        "insert into tb_XueSheng (Id, XingMing, BanJi, PinYin) values"
        " ('s1', '张三', '初一(1)', 'ZS'), ('s2', '李四', '初一(1)', 'LS');");
}

// A picture whose pixels tell the question apart; `side` pixels square.
inline QImage questionPicture(int seed, int side) {
    QImage image(side, side, QImage::Format_RGB32);
    image.fill(QColor::fromHsv((seed * 37) % 360, 160, 230));
    QPainter painter(&image);
    painter.setPen(Qt::black);
    for (int line = 0; line < side; line += 7)
        painter.drawLine(0, line, side - 1, (line * seed) % side);
    return image;
}

// A part document: a line of text and one picture.
inline QByteArray partDocument(const QString& text, const QImage& picture) {
    QTextDocument doc;
    doc.setPlainText(text);
    InsertPicture(&doc, picture, text);
    return PartDocumentWriter::save(doc);
}

// A question of `pack` numbered `code`, every column filled; its five parts hold pictures of
// `side` pixels.
inline void addQuestion(const QString& id, const QString& pack, const QString& code, int seed,
                        int side = 24) {
    QVariantList values{id, pack, QStringLiteral("pos") + id, QStringLiteral("2015-05-01"), 2,
                        code, QStringLiteral("题目") + id, 3, QStringLiteral("选择"),
                        QStringLiteral("方程"), QStringLiteral("期中卷"), QStringLiteral("难"),
                        QStringLiteral("粗心"), QStringLiteral("备注") + id, QVariant()};
    for (int part = 0; part < 5; ++part)
        values << partDocument(QStringLiteral("第%1部分 %2").arg(part).arg(id),
                               questionPicture(seed * 5 + part, side));
    ExecSQL(QStringLiteral("insert into tb_Question (Id, packId, posId, captureDate, ExamCount,"
                           " OriginalCode, description, lvl, quesType, examPoint, src, difficulty,"
                           " Reason, Remark, publicId, question, answer, annex, similarQuestion,"
                           " improveQuestion) values (?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?,?)"),
            values);
}

// The paper P as described above, and r3 of paper Q; `side` is the pictures' size.
inline void addPaperQuestions(int side = 24) {
    for (int n = 1; n <= 10; ++n)
        if (n != 5)
            addQuestion(QStringLiteral("q%1").arg(n), QStringLiteral("P"), QString::number(n), n, side);
    addQuestion(QStringLiteral("q7b"), QStringLiteral("P"), QStringLiteral("7"), 11, side);
    addQuestion(QStringLiteral("q0"), QStringLiteral("P"), QString(), 12, side);
    addQuestion(QStringLiteral("r3"), QStringLiteral("Q"), QStringLiteral("3"), 13, side);
}

// The fixture store with the data module started, the paper P current and the messages cleared.
struct Store : DataModuleFixture {
    explicit Store(const QString& extraSql = {}, int side = 24)
        : DataModuleFixture(true, fixtureSql() + extraSql) {
        dm->DataModuleCreate();
        addPaperQuestions(side);
        IniOptions->ConstCurMuLuID = QStringLiteral("P");
        messages.clear();
    }
};

inline int count(const QString& sql, const QVariantList& values = {}) {
    return OpenSQL(sql, values)->recordCount();
}

// The paper numbers of the questions in the student's pack of paper `paperId`, sorted.
inline QStringList copiedNumbers(const QString& studentId, const QString& paperId = "P") {
    QStringList numbers =
        OpenSQL(QStringLiteral("select q.OriginalCode from tb_Question q join tb_Pack p on p.Id ="
                               " q.packId join tb_Category c on c.id = p.cateId where c.uId = ?"
                               " and p.remark = ?"),
                {studentId, paperId})
            ->texts(QStringLiteral("OriginalCode"));
    numbers.sort();
    return numbers;
}

} // namespace paper

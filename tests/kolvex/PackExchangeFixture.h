#pragma once

// The bank of the exchange-file tests: the navigation fixture bank with an empty pack E, and
// pack A's two questions given parts with pictures, a text with markup characters and a line
// break, and null columns.

#include "../support/BankFixture.h"

#include "PartDocumentWriter.h"
#include "PartPicture.h"
#include "PictureStore.h"
#include "Query.h"
#include "uDmMain.h"

#include <QImage>
#include <QTextCursor>
#include <QTextDocument>

namespace exchange {

// A part document with a line of text and a picture whose pixels run through many byte values.
inline QByteArray partDocument(const QString& text) {
    QTextDocument doc;
    QTextCursor cursor(&doc);
    cursor.insertText(text);
    QImage image(16, 16, QImage::Format_ARGB32);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 16; ++x)
            image.setPixel(x, y, qRgba(x * 16, y * 16, (x + y) * 8, 255 - x));
    const PartPicture picture = PartPicture::fromImage(image, "20240504080910000ABCDEF0123456");
    cursor.insertImage(PictureFormat::make(PictureStore::of(&doc)->add(picture.bytes), picture));
    return PartDocumentWriter::save(doc);
}

inline QString fixtureSql() {
    return bank::fixtureSql() +
           "insert into tb_Pack (Id, PID, cateId, Title) values ('E', '-1', 'cA', '空目录');";
}

// Needs the data module of a fixture made from fixtureSql().
inline void fillPackA() {
    ExecSQL("update tb_Question set posId = ?, captureDate = ?, ExamCount = ?,"
            " OriginalCode = ?, description = ?, quesType = ?, src = ?, Reason = ?,"
            " Remark = ?, publicId = ?, question = ?, answer = ?, annex = ?,"
            " similarQuestion = ?, improveQuestion = ? where Id = 'q11'",
            {"0002", "2024-05-04", 3, "第3题", "中文 <&\"'>\n第二行", "填空", "期中卷", "粗心",
             "备注", "pub-11", partDocument("题干"), partDocument("答案"), partDocument("错误"),
             partDocument("同类"), partDocument("提高")});
    // q12 sorts first and leaves most columns null.
    ExecSQL("update tb_Question set posId = '0001', examPoint = null, question = ?"
            " where Id = 'q12'",
            {partDocument("只有题干")});
}

// Every column of the pack's questions in posId order, without Id and packId.
inline QList<QVariantList> contents(const QString& pack) {
    const auto rows =
        OpenSQL("select * from tb_Question where packId = ? order by posId, rowid", {pack});
    QList<QVariantList> result;
    for (int r = 0; r < rows->recordCount(); ++r) {
        QVariantList values;
        for (const QString& column : rows->columnNames()) {
            if (column != "Id" && column != "packId")
                values << rows->value(r, rows->fieldIndex(column));
        }
        result << values;
    }
    return result;
}

} // namespace exchange

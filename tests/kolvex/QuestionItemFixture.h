#pragma once

// A question item laid out in a host widget on a fixture store (the shipped schema and seed) with
// a started data module; the save-location dialog replaced by a scripted answer.

#include "../support/DataModuleFixture.h"

#include "PartEditor.h"
#include "PartItems.h"
#include "PartStyle.h"
#include "uFraQuestionItem.h"
#include "uRvePublic.h"
#include "uWinPublic.h"

#include <QCryptographicHash>
#include <QPainter>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QVariantMap>
#include <QWidget>

namespace fixture {
// The two packs of the shipped store's public bank.
inline const QString PackA = QStringLiteral("2015060517004210127C96FDDC9964");
inline const QString PackB = QStringLiteral("20150605213110066EDE3B448EDC84");

// One row of tb_Question as column -> value; empty when there is none.
inline QVariantMap storedRow(const QString& id) {
    const auto q = OpenSQL(QStringLiteral("select * from tb_Question where Id = ?"), {id});
    QVariantMap row;
    if (q->isEmpty())
        return row;
    q->first();
    for (const QString& column : q->columnNames())
        row.insert(column, q->value(column));
    return row;
}

inline int questionCount() {
    return OpenSQL(QStringLiteral("select Id from tb_Question"))->recordCount();
}

// A picture with a pattern, so a damaged or swapped picture is seen.
inline QImage patternImage(int width, int height, QRgb ink = qRgb(20, 60, 200)) {
    QImage image(width, height, QImage::Format_RGB32);
    image.fill(Qt::white);
    QPainter p(&image);
    p.fillRect(0, 0, width / 2, height / 3, QColor(ink));
    p.setPen(Qt::black);
    p.drawLine(0, height - 1, width - 1, 0);
    return image;
}

// Chinese text in three formats: plain, bold red 18 pt, italic underlined.
inline void writeFormattedText(PartEditor* editor) {
    QTextCursor c(editor->document());
    c.movePosition(QTextCursor::End);
    c.insertText(QStringLiteral("已知函数 f(x) = x² − 2x，求"));
    QTextCharFormat bold;
    bold.setFontWeight(QFont::Bold);
    bold.setForeground(QColor(200, 0, 0));
    bold.setFontPointSize(18);
    c.insertText(QStringLiteral("最小值"), bold);
    QTextCharFormat italic;
    italic.setFontItalic(true);
    italic.setFontUnderline(true);
    c.insertText(QStringLiteral("。（解答题）"), italic);
}

// What a part shows, for comparing an item before saving and after loading: its text, every
// run's formats, and every picture's name, placement and pixels.
inline QStringList describePart(const QTextDocument* doc) {
    QStringList lines;
    lines << QStringLiteral("text:") + doc->toPlainText();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
        for (auto it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const QTextCharFormat cf = f.charFormat();
            if (cf.isImageFormat())
                continue;
            lines << QStringLiteral("run:%1|bold=%2|italic=%3|underline=%4|size=%5|color=%6")
                         .arg(f.text())
                         .arg(cf.fontWeight() >= QFont::Bold)
                         .arg(cf.fontItalic())
                         .arg(cf.fontUnderline())
                         .arg(cf.fontPointSize())
                         .arg(cf.foreground().color().name());
        }
    }
    for (const PartItem& item : PartItems::list(*doc)) {
        if (item.kind != PartItemKind::Picture)
            continue;
        const auto picture = PartItems::picture(*doc, item.index);
        const QImage image = picture->image().convertToFormat(QImage::Format_ARGB32);
        const QByteArray pixels(reinterpret_cast<const char*>(image.constBits()),
                                image.sizeInBytes());
        lines << QStringLiteral("picture:%1|%2|%3x%4|%5")
                     .arg(picture->name)
                     .arg(int(picture->vAlign))
                     .arg(image.width())
                     .arg(image.height())
                     .arg(QString::fromLatin1(
                         QCryptographicHash::hash(pixels, QCryptographicHash::Md5).toHex()));
    }
    return lines;
}

inline QStringList describeItem(TfraQuestionItem& item) {
    QStringList lines{item.Id(),       item.PackId(),     QString::number(item.Level()),
                      item.QuesType(), item.Difficulty(), item.OriginalCode(),
                      item.Point(),    item.Src(),        item.Description()};
    const QList<PartEditor*> parts = item.Parts();
    for (int i = 0; i < parts.size(); ++i) {
        lines << QStringLiteral("part %1").arg(i);
        lines << describePart(parts[i]->document());
    }
    return lines;
}
} // namespace fixture

struct QuestionItemFixture : DataModuleFixture {
    explicit QuestionItemFixture(const QString& extraSql = {}) : DataModuleFixture(true, extraSql) {
        dm->DataModuleCreate();
        messages.clear();
        item = newItem();
    }
    // A further item of the same host, laid out.
    TfraQuestionItem* newItem() {
        auto* made = new TfraQuestionItem(&host);
        made->InitQuestionItemLayout(&style);
        made->selectPackId = [this] {
            ++pickerCalls;
            return pickerAnswer;
        };
        return made;
    }

    QWidget host;
    PartStyle style;
    TfraQuestionItem* item = nullptr;
    QString pickerAnswer; // what the save-location dialog answers (empty: cancelled)
    int pickerCalls = 0;
};

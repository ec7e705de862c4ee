#pragma once

#include <QByteArray>
#include <QHash>
#include <QString>
#include <vector>

namespace dataset {

// The texts of one result's rows, column by column. A short text that comes again in its
// column (a pack, a type, a source, a difficulty) is decoded once and shared by every row that
// holds it: no decoding and no memory of its own per row. A column whose texts seldom come
// again (ids, free text) stops being pooled after its first rows and then costs nothing more.
// Shared texts are Qt's implicitly shared strings, so a row that changes its value changes only
// its own.
class TextPool {
public:
    explicit TextPool(int columns);

    // The text of `bytes` UTF-8 bytes at `utf8` in `column`.
    QString text(int column, const char* utf8, qsizetype bytes);

private:
    struct Column {
        QHash<QByteArray, QString> texts;
        // The column's previous text: rows of one pack or kind come in runs, and comparing
        // with the last one costs less than hashing. The key shares the pool's bytes.
        QByteArray lastKey;
        QString lastText;
        int lookups = 0;
        int hits = 0;
        bool pooling = true;
    };
    QString pooled(Column& column, const char* utf8, qsizetype bytes);
    void judge(Column& column);

    std::vector<Column> m_columns;
};

} // namespace dataset

/*
 * Keeps a table from family and English text to the text shown, filled from tab-separated lines.
 * The static functions share one table, which is built from the program's resources when one of
 * them is first called; an instance of one's own can be filled through read and asked through
 * lookup and has.
 */
#include "ComponentTexts.h"

#include <QFile>
#include <QTextStream>

namespace {

const QString kShippedTable = QStringLiteral(":/texts/ComponentTexts.tsv");

QString keyOf(const QString& family, const QString& key) {
    // The separator keeps pairs apart that would join to the same string, such as "ab" with "c"
    // and "a" with "bc".
    return family + QChar(0x1f) + key;
}

// The table writes a line break inside a text as the two escapes \r\n.
QString unescape(QString text) {
    return text.replace(QStringLiteral("\\r\\n"), QStringLiteral("\r\n"));
}

} // namespace

ComponentTexts& ComponentTexts::shipped() {
    static ComponentTexts table = [] {
        ComponentTexts t;
        QFile file(kShippedTable);
        // If the resource does not open, the table stays empty and every look-up returns its key.
        if (file.open(QIODevice::ReadOnly))
            t.read(file);
        return t;
    }();
    return table;
}

QString ComponentTexts::text(const QString& family, const QString& key) {
    return shipped().lookup(family, key);
}

bool ComponentTexts::contains(const QString& family, const QString& key) {
    return shipped().has(family, key);
}

void ComponentTexts::load() {
    shipped();
}

int ComponentTexts::rowCount() {
    return shipped().rows();
}

bool ComponentTexts::read(QIODevice& device, QString* error) {
    QTextStream in(&device);
    in.setEncoding(QStringConverter::Utf8);
    int lineNumber = 0;
    while (!in.atEnd()) {
        const QString line = in.readLine();
        ++lineNumber;
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        // Empty fields are kept by the split, so a row with an empty text still has three.
        const QStringList fields = line.split(QLatin1Char('\t'));
        if (fields.size() != 3) {
            if (error)
                *error = QStringLiteral("文字表第 %1 行应有三列，实有 %2 列。")
                             .arg(lineNumber)
                             .arg(fields.size());
            return false;
        }
        // The key is unescaped too, so callers ask with real line breaks.
        m_texts.insert(keyOf(fields[0], unescape(fields[1])), unescape(fields[2]));
        // Counts rows read, not entries: two rows for the same key add 2 here but leave one entry.
        ++m_rows;
    }
    return true;
}

QString ComponentTexts::lookup(const QString& family, const QString& key) const {
    return m_texts.value(keyOf(family, key), key);
}

bool ComponentTexts::has(const QString& family, const QString& key) const {
    return m_texts.contains(keyOf(family, key));
}

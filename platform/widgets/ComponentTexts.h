#pragma once

#include <QHash>
#include <QString>

class QIODevice;

// The Chinese built-in texts of our widgets, looked up by family and English default text in
// one table that ships inside the program (resources/texts/ComponentTexts.tsv). Every built-in
// text a widget of this layer shows comes from here. The table is read on the first look-up, so
// a widget shows Chinese even when it is used before the start-up routine ran.
class ComponentTexts {
public:
    // The text for `key` of `family`; the key itself when the table has no such row (a row
    // missing from the table shows as its English default rather than as nothing).
    static QString text(const QString& family, const QString& key);
    static bool contains(const QString& family, const QString& key);
    // Reads the shipped table now (start-up does this, so the first window pays nothing).
    static void load();
    static int rowCount();

    // Reads a table in the shipped format: a later row for the same key replaces an earlier
    // one. Lines that are empty or start with '#' are comments. False with `error` set on a
    // line that does not have three fields; the rows before it are kept.
    bool read(QIODevice& device, QString* error = nullptr);
    QString lookup(const QString& family, const QString& key) const;
    bool has(const QString& family, const QString& key) const;
    int rows() const { return m_rows; }

private:
    static ComponentTexts& shipped();

    QHash<QString, QString> m_texts; // family + '\x1f' + key -> text
    int m_rows = 0;
};

// Short names for the families our widgets use.
namespace Texts {
inline QString grid(const QString& key) { return ComponentTexts::text(QStringLiteral("grid"), key); }
inline QString gridPopup(const QString& key) {
    return ComponentTexts::text(QStringLiteral("gridpopup"), key);
}
inline QString editors(const QString& key) {
    return ComponentTexts::text(QStringLiteral("editors"), key);
}
inline QString dateEditor(const QString& key) {
    return ComponentTexts::text(QStringLiteral("editors.date"), key);
}
inline QString dataFilter(const QString& key) {
    return ComponentTexts::text(QStringLiteral("datafilter"), key);
}
inline QString filterControl(const QString& key) {
    return ComponentTexts::text(QStringLiteral("filtercontrol"), key);
}
} // namespace Texts

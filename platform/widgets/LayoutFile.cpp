/*
 * Reads and writes sections of key=value lines, holding them in memory as a list of sections that
 * each keep their keys in order beside a map of values. load passes each entry through setValue,
 * so text from a file and values set by callers follow the same rules. Comment lines and blank
 * lines are skipped on reading and so do not come back on saving.
 */
#include "LayoutFile.h"

#include <QFile>
#include <QSaveFile>
#include <QTextStream>

bool LayoutFile::load(const QString& fileName) {
    // Cleared before the file is opened, so after a failed load the object is empty rather than
    // holding old entries.
    m_sections.clear();
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    QTextStream in(&file);
    in.setEncoding(QStringConverter::Utf8);
    QString section;
    while (!in.atEnd()) {
        const QString line = in.readLine().trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            section = line.mid(1, line.size() - 2);
            continue;
        }
        const qsizetype eq = line.indexOf(QLatin1Char('='));
        // Splits at the first '=' only, so "a=b=c" gives key "a" and value "b=c". Entries with no
        // key or ahead of the first section are skipped, and a section without entries is not
        // kept.
        if (eq > 0 && !section.isEmpty())
            setValue(section, line.left(eq), line.mid(eq + 1));
    }
    return true;
}

bool LayoutFile::save(const QString& fileName) const {
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text))
        return false;
    QTextStream out(&file);
    out.setEncoding(QStringConverter::Utf8);
    for (const Section& s : m_sections) {
        out << '[' << s.name << "]\n";
        for (const QString& key : s.keys)
            out << key << '=' << s.values.value(key) << '\n';
        out << '\n';
    }
    // The stream buffers its text; it must reach the file before commit puts the file in place.
    out.flush();
    return file.commit();
}

// A key stored with an empty value gives that empty value, not the fallback.
QString LayoutFile::value(const QString& section, const QString& key,
                          const QString& fallback) const {
    const Section* s = find(section);
    return s && s->values.contains(key) ? s->values.value(key) : fallback;
}

void LayoutFile::setValue(const QString& section, const QString& key, const QString& value) {
    Section* s = find(section);
    if (!s) {
        m_sections.append(Section{section, {}, {}});
        s = &m_sections.last();
    }
    // The map sorts by key, so `keys` holds the order of first setting; setting a key again
    // changes its value but not its place.
    if (!s->values.contains(key))
        s->keys.append(key);
    // Line breaks would split the entry on reading.
    QString flat = value;
    flat.replace(QLatin1Char('\n'), QLatin1Char(' ')).replace(QLatin1Char('\r'), QLatin1Char(' '));
    s->values.insert(key, flat);
}

bool LayoutFile::hasSection(const QString& section) const {
    return find(section) != nullptr;
}

QStringList LayoutFile::keys(const QString& section) const {
    const Section* s = find(section);
    return s ? s->keys : QStringList();
}

void LayoutFile::removeSection(const QString& section) {
    m_sections.removeIf([&](const Section& s) { return s.name == section; });
}

// The pointer holds only until a section is added or removed, as the list may then move its items.
LayoutFile::Section* LayoutFile::find(const QString& name) {
    for (Section& s : m_sections)
        if (s.name == name)
            return &s;
    return nullptr;
}

const LayoutFile::Section* LayoutFile::find(const QString& name) const {
    return const_cast<LayoutFile*>(this)->find(name);
}

/*
 * Keeps a settings file in memory as ordered sections of lines, so that saving gives back the text
 * of every line nobody changed. load() decodes the bytes and parse() sorts the lines into a
 * preamble and sections; writeString() replaces an entry and empties its raw text, which tells
 * lines() to build that line anew for save(). Saving writes only what is in memory, so load() has
 * to come first and succeed. readSettings() and writeSettings() keep that order for callers and
 * protect a file that cannot be read.
 */
#include "IniFile.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace {

// A value has to stay on one line, or its remainder would be parsed as a line of its own at the
// next load. Each character is replaced singly, so "a\r\nb" gets two spaces.
QString sanitizedValue(const QString& value) {
    QString clean = value;
    for (QChar& c : clean) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return clean;
}

} // namespace

IniFile::IniFile(const QString& fileName) : m_fileName(fileName) {}

QString IniFile::decode(const QByteArray& bytes, Encoding* used) {
    return LegacyTextCodec::decode(bytes, used);
}

// Returns the message for the user in all three outcomes: nothing there to move, moved aside, or
// not movable.
QString IniFile::setAsideUnreadable(const QString& fileName, const QString& reason) {
    const QString unreadable = QStringLiteral("设置文件“%1”无法读取：%2。").arg(fileName, reason);
    // exists() follows links and is false for a dangling one, which still occupies the name; hence
    // the second test.
    const QFileInfo info(fileName);
    if (!info.exists() && !info.isSymLink())
        return unreadable + QStringLiteral("本次运行使用默认设置。");
    const QString stamp = QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd-hhmmss"));
    QString aside = fileName + QStringLiteral(".unreadable-") + stamp;
    // rename() would replace an existing target, so a free name is sought first: the plain stamp,
    // then the stamp with -2, -3 and so on.
    for (int n = 2; QFileInfo::exists(aside) || QFileInfo(aside).isSymLink(); ++n)
        aside = fileName + QStringLiteral(".unreadable-%1-%2").arg(stamp).arg(n);
    // A rename keeps every byte, and works where the file itself cannot be read.
    if (::rename(QFile::encodeName(fileName).constData(), QFile::encodeName(aside).constData()) == 0)
        return unreadable + QStringLiteral("\n原文件已原样移到“%1”。本次运行使用默认设置。").arg(aside);
    // The promise not to overwrite the file rests on writeSettings(), which returns before saving
    // when load() fails.
    return unreadable +
           QStringLiteral("\n它也无法移到一旁（%1），退出时不会覆盖它。本次运行使用默认设置。")
               .arg(QString::fromLocal8Bit(strerror(errno)));
}

QString IniFile::notOverwritten(const QString& fileName, const QString& reason) {
    return QStringLiteral("设置文件“%1”无法读取：%2。为保护其中的内容，没有覆盖它；"
                          "本次运行更改的设置没有保存。")
        .arg(fileName, reason);
}

bool IniFile::readSettings(const QString& fileName,
                           const std::function<void(const IniFile*)>& load, QString* problem) {
    IniFile ini(fileName);
    const bool read = ini.load();
    *problem = read ? QString() : setAsideUnreadable(fileName, ini.errorString());
    // Called after a failed read as well: `ini` is then empty, so each lookup yields the caller's
    // default.
    load(&ini);
    return read;
}

bool IniFile::writeSettings(const QString& fileName,
                            const std::function<QStringList(IniFile*)>& save, QString* problem) {
    // The file is read again before the changes go in, so lines the callback does not touch,
    // including edits made since the start, survive the save.
    IniFile ini(fileName);
    if (!ini.load()) {
        *problem = notOverwritten(fileName, ini.errorString());
        return false;
    }
    // Problems reported by the callback do not stop the save. The result is then false although
    // the file has been written.
    const QStringList problems = save(&ini);
    if (!ini.save()) {
        *problem = QStringLiteral("无法写入设置文件“%1”：%2。本次运行更改的设置没有保存。")
                       .arg(fileName, ini.errorString());
        return false;
    }
    *problem = problems.join(u'\n');
    return problems.isEmpty();
}

// A missing file counts as a successful read of an empty one, as on a first start. On failure the
// sections stay empty and m_error holds the reason.
bool IniFile::load() {
    m_preamble.clear();
    m_sections.clear();
    m_error.clear();
    QFile file(m_fileName);
    if (!file.exists())
        return true;
    if (file.size() > kMaxFileSize) {
        m_error = QStringLiteral("文件过大（超过 %1 字节）").arg(kMaxFileSize);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        m_error = file.errorString();
        return false;
    }
    // One byte over the limit is requested because the size seen earlier may no longer hold;
    // getting that extra byte proves the file too large.
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    // A failed read can return few or no bytes, which would otherwise pass for a short file and
    // later be saved over the real one.
    if (file.error() != QFileDevice::NoError) {
        m_error = file.errorString();
        return false;
    }
    if (bytes.size() > kMaxFileSize) {
        m_error = QStringLiteral("文件过大（超过 %1 字节）").arg(kMaxFileSize);
        return false;
    }
    parse(decode(bytes, &m_encoding));
    return true;
}

void IniFile::parse(const QString& text) {
    const QStringList lines = text.split(u'\n');
    for (qsizetype i = 0; i < lines.size(); ++i) {
        QString line = lines[i];
        if (line.endsWith(u'\r'))
            line.chop(1);
        // Splitting leaves an empty string after the final line break: it is no line.
        if (i == lines.size() - 1 && line.isEmpty())
            break;
        const QString trimmed = line.trimmed();
        // "[ Main ] x" opens section "Main" and keeps its full line; "[Main" without the closing
        // bracket is an ordinary line.
        if (trimmed.startsWith(u'[') && trimmed.contains(u']')) {
            const QString name = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
            m_sections.append(Section{name, line, {}});
            continue;
        }
        Entry entry{{}, {}, line};
        const qsizetype eq = line.indexOf(u'=');
        // Only the first equals sign splits, so "a=b=c" has the value "b=c". Comments, blank lines
        // and "=x" get no key and live on as raw text.
        if (eq > 0 && !trimmed.startsWith(u';')) {
            entry.key = line.left(eq).trimmed();
            entry.value = line.mid(eq + 1).trimmed();
        }
        // Lines ahead of the first section are kept as text only, so value() does not find keys
        // there.
        if (m_sections.isEmpty())
            m_preamble << line;
        else
            m_sections.last().entries.append(entry);
    }
}

// The first match wins, ignoring case; a later section of the same name is not searched but is
// still saved. The pointer goes stale once m_sections grows.
IniFile::Section* IniFile::findSection(const QString& name) {
    for (Section& section : m_sections) {
        if (section.name.compare(name, Qt::CaseInsensitive) == 0)
            return &section;
    }
    return nullptr;
}

const IniFile::Section* IniFile::findSection(const QString& name) const {
    return const_cast<IniFile*>(this)->findSection(name);
}

qsizetype IniFile::indexOfKey(const Section& section, const QString& key) {
    for (qsizetype i = 0; i < section.entries.size(); ++i) {
        const QString& name = section.entries[i].key;
        // Lines without a key are passed over, so looking up an empty name cannot hit a comment.
        if (!name.isEmpty() && name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// Tells a missing key from an empty one: "Key=" gives an empty string, which readString() returns
// instead of the default.
std::optional<QString> IniFile::value(const QString& section, const QString& key) const {
    const Section* found = findSection(section);
    if (!found)
        return std::nullopt;
    const qsizetype at = indexOfKey(*found, key);
    if (at < 0)
        return std::nullopt;
    return found->entries[at].value;
}

QString IniFile::readString(const QString& section, const QString& key, const QString& def) const {
    return value(section, key).value_or(def);
}

void IniFile::writeString(const QString& section, const QString& key, const QString& value) {
    Section* target = findSection(section);
    if (!target) {
        // The empty raw text makes lines() write the header from the name. The pointer is taken
        // after the append, which may move the sections.
        m_sections.append(Section{section, {}, {}});
        target = &m_sections.last();
    }
    Entry changed{key, sanitizedValue(value), {}};
    if (const qsizetype existing = indexOfKey(*target, key); existing >= 0) {
        // The key keeps the spelling it has in the file.
        changed.key = target->entries[existing].key;
        target->entries[existing] = changed;
        return;
    }
    // A new key goes after the section's last key, ahead of any blank lines that end it.
    qsizetype at = target->entries.size();
    // With "A=1", "B=2" and a blank line, `at` goes from 3 to 2 and the new key lands right after
    // B.
    while (at > 0 && target->entries[at - 1].key.isEmpty() &&
           target->entries[at - 1].raw.trimmed().isEmpty())
        --at;
    target->entries.insert(at, changed);
}

QStringList IniFile::sectionNames() const {
    QStringList names;
    for (const Section& section : m_sections)
        names << section.name;
    return names;
}

QStringList IniFile::keyNames(const QString& section) const {
    QStringList names;
    if (const Section* found = findSection(section)) {
        for (const Entry& entry : found->entries) {
            if (!entry.key.isEmpty())
                names << entry.key;
        }
    }
    return names;
}

QStringList IniFile::lines() const {
    QStringList out = m_preamble;
    for (const Section& section : m_sections) {
        // Raw text wins where there is any. An entry with a key but no raw text was set by
        // writeString() and comes out as "Key=Value"; a blank line has neither and stays blank.
        out << (section.raw.isEmpty() ? u'[' + section.name + u']' : section.raw);
        for (const Entry& entry : section.entries)
            out << (entry.raw.isEmpty() && !entry.key.isEmpty() ? entry.key + u'=' + entry.value
                                                                : entry.raw);
    }
    return out;
}

bool IniFile::save() {
    m_error.clear();
    QSaveFile file(m_fileName);
    if (!file.open(QIODevice::WriteOnly)) {
        m_error = file.errorString();
        return false;
    }
    // Every line ends in a bare line feed and is written as UTF-8, whatever line ends and encoding
    // were read.
    QByteArray bytes;
    for (const QString& line : lines())
        bytes += line.toUtf8() + '\n';
    // Without a commit the temporary file is thrown away and the old file stays untouched.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        m_error = file.errorString();
        return false;
    }
    // Set only after the commit, so a failed save leaves it describing the old file.
    m_encoding = Encoding::Utf8;
    return true;
}

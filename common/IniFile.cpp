#include "IniFile.h"

#include <QFile>
#include <QSaveFile>
#include <QStringDecoder>

#include <iconv.h>

#include <cerrno>

namespace {

// Decodes GBK (code page 936) through glibc, since Qt's own converters cannot. A byte that
// is no part of a valid sequence becomes U+FFFD, so a damaged file still loads.
QString fromGbk(const QByteArray& bytes) {
    iconv_t cd = iconv_open("UTF-8", "GBK");
    if (cd == reinterpret_cast<iconv_t>(-1))
        return QString::fromLatin1(bytes);
    static const char kReplacement[] = "\xEF\xBF\xBD";
    QByteArray out(bytes.size() * 4 + 16, Qt::Uninitialized);
    char* in = const_cast<char*>(bytes.constData());
    size_t inLeft = size_t(bytes.size());
    char* dst = out.data();
    size_t outLeft = size_t(out.size());
    while (inLeft > 0) {
        if (iconv(cd, &in, &inLeft, &dst, &outLeft) != size_t(-1))
            break;
        if (errno != EILSEQ && errno != EINVAL)
            break;
        // One bad byte out, one replacement character in (3 bytes out for 1 in: the buffer
        // was sized for it).
        ++in;
        --inLeft;
        for (int i = 0; i < 3; ++i, --outLeft)
            *dst++ = kReplacement[i];
    }
    iconv_close(cd);
    out.truncate(dst - out.data());
    return QString::fromUtf8(out);
}

bool startsWith(const QByteArray& bytes, const char* mark, int n) {
    return bytes.size() >= n && memcmp(bytes.constData(), mark, size_t(n)) == 0;
}

std::optional<QString> strictUtf8(const QByteArray& bytes) {
    QStringDecoder decoder(QStringDecoder::Utf8, QStringDecoder::Flag::Stateless);
    QString text = decoder.decode(bytes);
    if (decoder.hasError())
        return std::nullopt;
    return text;
}

QString sanitizedValue(const QString& value) {
    QString clean = value;
    for (QChar& c : clean) {
        if (c == u'\r' || c == u'\n')
            c = u' ';
    }
    return clean;
}

} // namespace

IniFile::IniFile(const QString& fileName) : fileName_(fileName) {}

QString IniFile::decode(const QByteArray& bytes, Encoding* used) {
    Encoding encoding = Encoding::Utf8;
    QString text;
    if (startsWith(bytes, "\xFF\xFE", 2)) {
        encoding = Encoding::Utf16;
        text = QStringDecoder(QStringDecoder::Utf16LE).decode(bytes.mid(2));
    } else if (startsWith(bytes, "\xFE\xFF", 2)) {
        encoding = Encoding::Utf16;
        text = QStringDecoder(QStringDecoder::Utf16BE).decode(bytes.mid(2));
    } else if (startsWith(bytes, "\xEF\xBB\xBF", 3)) {
        text = QString::fromUtf8(bytes.mid(3));
    } else if (std::optional<QString> utf8 = strictUtf8(bytes)) {
        text = *utf8;
    } else {
        encoding = Encoding::Gbk;
        text = fromGbk(bytes);
    }
    if (used)
        *used = encoding;
    return text;
}

bool IniFile::load() {
    preamble_.clear();
    sections_.clear();
    error_.clear();
    QFile file(fileName_);
    if (!file.exists())
        return true;
    if (file.size() > kMaxFileSize) {
        error_ = QStringLiteral("文件过大（超过 %1 字节）").arg(kMaxFileSize);
        return false;
    }
    if (!file.open(QIODevice::ReadOnly)) {
        error_ = file.errorString();
        return false;
    }
    const QByteArray bytes = file.read(kMaxFileSize + 1);
    if (bytes.size() > kMaxFileSize) {
        error_ = QStringLiteral("文件过大（超过 %1 字节）").arg(kMaxFileSize);
        return false;
    }
    parse(decode(bytes, &encoding_));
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
        if (trimmed.startsWith(u'[') && trimmed.contains(u']')) {
            const QString name = trimmed.mid(1, trimmed.indexOf(u']') - 1).trimmed();
            sections_.append(Section{name, line, {}});
            continue;
        }
        Entry entry{{}, {}, line};
        const qsizetype eq = line.indexOf(u'=');
        if (eq > 0 && !trimmed.startsWith(u';')) {
            entry.key = line.left(eq).trimmed();
            entry.value = line.mid(eq + 1).trimmed();
        }
        if (sections_.isEmpty())
            preamble_ << line;
        else
            sections_.last().entries.append(entry);
    }
}

IniFile::Section* IniFile::findSection(const QString& name) {
    for (Section& section : sections_) {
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
        if (!name.isEmpty() && name.compare(key, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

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
        sections_.append(Section{section, {}, {}});
        target = &sections_.last();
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
    while (at > 0 && target->entries[at - 1].key.isEmpty() &&
           target->entries[at - 1].raw.trimmed().isEmpty())
        --at;
    target->entries.insert(at, changed);
}

QStringList IniFile::sectionNames() const {
    QStringList names;
    for (const Section& section : sections_)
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
    QStringList out = preamble_;
    for (const Section& section : sections_) {
        out << (section.raw.isEmpty() ? u'[' + section.name + u']' : section.raw);
        for (const Entry& entry : section.entries)
            out << (entry.raw.isEmpty() && !entry.key.isEmpty() ? entry.key + u'=' + entry.value
                                                                : entry.raw);
    }
    return out;
}

bool IniFile::save() {
    error_.clear();
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly)) {
        error_ = file.errorString();
        return false;
    }
    QByteArray bytes;
    for (const QString& line : lines())
        bytes += line.toUtf8() + '\n';
    // Without a commit the temporary file is thrown away and the old file stays untouched.
    if (file.write(bytes) != bytes.size() || !file.commit()) {
        error_ = file.errorString();
        return false;
    }
    encoding_ = Encoding::Utf8;
    return true;
}

#pragma once

#include "LegacyTextCodec.h"

#include <QList>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// An ini file held in memory, read and written the way the Windows profile functions treat it:
// sections and keys keep their order, names are matched without regard to case, keys may end
// in ":", values are taken literally (enclosing quotes are part of the value) and lines the
// program does not know (comments, other sections) are written back unchanged.
//
// Reading accepts a UTF-16 file with its byte-order mark, UTF-8, and GBK for files copied from a
// Chinese Windows installation (LegacyTextCodec decides). Writing always produces UTF-8 and goes through a
// temporary file that replaces the old one only when everything was written.
class IniFile {
public:
    using Encoding = LegacyTextCodec::Encoding;

    explicit IniFile(const QString& fileName);

    const QString& fileName() const { return m_fileName; }

    // Reads the file. A missing file is an empty ini file (true); a file that exists but cannot
    // be read, or is larger than any settings file can be, gives false and leaves it empty.
    bool load();
    // Writes the whole file; false when it could not be written, the old file then stays as it was.
    bool save();
    QString errorString() const { return m_error; }
    Encoding sourceEncoding() const { return m_encoding; }

    std::optional<QString> value(const QString& section, const QString& key) const;
    QString readString(const QString& section, const QString& key, const QString& def) const;
    // Line breaks cannot live in an ini value; they are written as blanks so that a value can
    // never turn into keys or sections of its own.
    void writeString(const QString& section, const QString& key, const QString& value);

    QStringList sectionNames() const;
    QStringList keyNames(const QString& section) const;

    // After a failed load of `fileName` with `reason`: moves the file, when it exists, aside
    // unchanged under a name that says it could not be read, so that nothing written later
    // replaces it. The Chinese message for the user, naming both files.
    static QString setAsideUnreadable(const QString& fileName, const QString& reason);
    // The Chinese message for a save that left an unreadable file as it was.
    static QString notOverwritten(const QString& fileName, const QString& reason);

    // How a settings class reads its file: `load` gets the file's content, or an empty file when
    // it cannot be read (the file is then set aside and `problem` says so for the user; otherwise
    // `problem` is emptied). Whether the file could be read.
    static bool readSettings(const QString& fileName, const std::function<void(const IniFile*)>& load,
                             QString* problem);
    // How a settings class writes its file: the lines that are not its settings stay, `save`
    // writes the settings and names those it could not write. A file that cannot be read is
    // never replaced. `problem` gets every failure for the user, empty when there was none;
    // whether everything was written.
    static bool writeSettings(const QString& fileName,
                              const std::function<QStringList(IniFile*)>& save, QString* problem);

    // The text of a settings file's bytes, with the encoding that was recognised.
    static QString decode(const QByteArray& bytes, Encoding* used = nullptr);

    static constexpr qint64 kMaxFileSize = 4 * 1024 * 1024;

private:
    struct Entry {
        QString key; // empty for a line that is not a key (comment, blank, stray text)
        QString value;
        QString raw; // the line as read; empty once the value was changed
    };
    struct Section {
        QString name;
        QString raw;
        QList<Entry> entries;
    };

    void parse(const QString& text);
    Section* findSection(const QString& name);
    const Section* findSection(const QString& name) const;
    static qsizetype indexOfKey(const Section& section, const QString& key);
    QStringList lines() const;

    QString m_fileName;
    QString m_error;
    Encoding m_encoding = Encoding::Utf8;
    QStringList m_preamble;
    QList<Section> m_sections;
};

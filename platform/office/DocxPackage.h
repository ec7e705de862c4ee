#pragma once

#include <QByteArray>
#include <QString>

struct zip;

// The parts of one DOCX package (a zip archive), read as outside input: at most kMaxEntries
// entries, no part larger than kMaxPartBytes and no more than kMaxTotalBytes unpacked in all,
// counted while unpacking rather than trusted from the archive's own size fields.
class DocxPackage {
public:
    static constexpr qint64 kMaxEntries = 10000;
    static constexpr qint64 kMaxPartBytes = 64LL * 1024 * 1024;
    static constexpr qint64 kMaxTotalBytes = 512LL * 1024 * 1024;

    DocxPackage() = default;
    ~DocxPackage();
    DocxPackage(const DocxPackage&) = delete;
    DocxPackage& operator=(const DocxPackage&) = delete;

    // False, with a Chinese message, for what is no readable zip archive.
    bool open(const QString& fileName, QString* error);
    // After a failed open: the file is no zip archive at all (rather than a damaged or refused one).
    bool isNotZip() const { return m_notZip; }
    bool contains(const QString& partName) const;
    // The unpacked bytes of a part (a name inside the package, no leading slash); false with a
    // Chinese message when it is missing, damaged or beyond the bounds.
    bool read(const QString& partName, QByteArray* bytes, QString* error);

    // The part that `target` of a relationship names, seen from the part `source`; empty when it
    // would lie outside the package.
    static QString resolveTarget(const QString& source, const QString& target);

private:
    zip* m_zip = nullptr;
    qint64 m_unpacked = 0;
    bool m_notZip = false;
};

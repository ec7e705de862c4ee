/*
 * Opens a zip archive with libzip for reading and unpacks its parts by name into memory. open()
 * comes first; contains() and read() then look names up in the archive it holds, and without one
 * they report the part as missing. read() adds to a running total that spans the object's life, so
 * the overall limit covers the reads together. resolveTarget() needs no archive and turns
 * relationship targets into the names the other two take.
 */
#include "DocxPackage.h"

#include <QFile>
#include <QStringList>
#include <QUrl>

#include <zip.h>

// zip_discard closes the archive without writing; this also covers one that open() refused for its
// number of entries.
DocxPackage::~DocxPackage() {
    if (m_zip)
        zip_discard(m_zip);
}

bool DocxPackage::open(const QString& fileName, QString* error) {
    int code = 0;
    m_zip = zip_open(QFile::encodeName(fileName).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code);
    if (!m_zip) {
        // Tells a file of another kind from a damaged zip; other error codes leave the flag false.
        m_notZip = code == ZIP_ER_NOZIP;
        *error = QStringLiteral("文件不是有效的Word文档（docx），或已损坏。");
        return false;
    }
    if (zip_get_num_entries(m_zip, 0) > kMaxEntries) {
        *error = QStringLiteral("Word文档包含的条目过多，已拒绝打开。");
        return false;
    }
    return true;
}

bool DocxPackage::contains(const QString& partName) const {
    return m_zip && zip_name_locate(m_zip, partName.toUtf8().constData(), 0) >= 0;
}

bool DocxPackage::read(const QString& partName, QByteArray* bytes, QString* error) {
    bytes->clear();
    const zip_int64_t index = m_zip ? zip_name_locate(m_zip, partName.toUtf8().constData(), 0) : -1;
    if (index < 0) {
        *error = QStringLiteral("Word文档缺少部件“%1”。").arg(partName);
        return false;
    }
    zip_file_t* file = zip_fopen_index(m_zip, zip_uint64_t(index), 0);
    if (!file) {
        *error = QStringLiteral("Word文档的部件“%1”无法读取，文件可能已损坏。").arg(partName);
        return false;
    }
    char buffer[64 * 1024];
    bool ok = true;
    for (;;) {
        const zip_int64_t n = zip_fread(file, buffer, sizeof buffer);
        if (n < 0) {
            *error = QStringLiteral("Word文档的部件“%1”已损坏。").arg(partName);
            ok = false;
            break;
        }
        if (n == 0)
            break;
        // Counted per unpacked block and never reset, so reading one part twice counts twice.
        m_unpacked += n;
        // Checked before the block is appended, so bytes never grows beyond kMaxPartBytes.
        if (bytes->size() + n > kMaxPartBytes || m_unpacked > kMaxTotalBytes) {
            *error = QStringLiteral("Word文档的内容超出了允许的大小，已拒绝打开。");
            ok = false;
            break;
        }
        bytes->append(buffer, qsizetype(n));
    }
    zip_fclose(file);
    // A part that fails halfway gives nothing rather than its first blocks.
    if (!ok)
        bytes->clear();
    return ok;
}

QString DocxPackage::resolveTarget(const QString& source, const QString& target) {
    const QString decoded = QUrl::fromPercentEncoding(target.toUtf8());
    QStringList parts;
    // A leading slash counts from the package root, otherwise from the folder of source:
    // "../media/a.png" seen from "word/document.xml" becomes "media/a.png". An empty source splits
    // into one empty string, whose removal leaves the root.
    if (!decoded.startsWith(QLatin1Char('/'))) {
        parts = source.split(QLatin1Char('/'));
        parts.removeLast(); // the folder of the source part
    }
    for (const QString& segment : decoded.split(QLatin1Char('/'), Qt::SkipEmptyParts)) {
        if (segment == QLatin1String("."))
            continue;
        if (segment == QLatin1String("..")) {
            // A step above the root has no name inside the package, so the empty result reports
            // it.
            if (parts.isEmpty())
                return {};
            parts.removeLast();
            continue;
        }
        if (segment.contains(QLatin1Char('\\')) || segment.contains(QLatin1Char(':')))
            return {};
        parts << segment;
    }
    return parts.join(QLatin1Char('/'));
}

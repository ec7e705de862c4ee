/*
 * Packs one file into a zip archive and takes one named entry out of one, using libzip. Both
 * directions build the result under a temporary name and put it in place as the last step, so a
 * failure on the way leaves the target as it was. Writing queues the entry, lets zip_close do the
 * real work, then syncs and renames. Reading finds the entry, checks its type and declared size,
 * and then copies it while checking length and CRC. Failures surface as ArchiveError, and the
 * unique_ptr handles release libzip's objects on each way out.
 */
#include "ZipArchive.h"

#include "ArchiveError.h"

#include <QFile>
#include <QFileInfo>
#include <QSaveFile>

#include <cstdio>
#include <fcntl.h>
#include <memory>
#include <sys/stat.h>
#include <unistd.h>
#include <zip.h>
#include <zlib.h>

namespace {

// The level "zip" itself uses by default: a backup of a large store should not take much longer
// than the command-line tool would.
constexpr zip_uint32_t kDeflateLevel = 6;
// The size in bytes of the copy buffer, 1 MiB. It must fit zlib's uInt, as copyEntry passes each
// piece's length to crc32 in that type.
constexpr qint64 kChunk = 1 << 20;

// For a failed zip_open, which returns a bare code and no handle to ask. The text belongs to the
// error object, so it is copied before zip_error_fini.
QString zipErrorText(int code) {
    zip_error_t error;
    zip_error_init_with_code(&error, code);
    const QString text = QString::fromUtf8(zip_error_strerror(&error));
    zip_error_fini(&error);
    return text;
}

// The text lives in the handle, so call this before the handle is discarded.
QString archiveErrorText(zip_t* za) {
    return QString::fromUtf8(zip_error_strerror(zip_get_error(za)));
}

// Best effort: a file that cannot be opened is skipped, and the result of fsync is not reported.
void syncFile(const QString& path) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    if (fd < 0)
        return;
    ::fsync(fd);
    ::close(fd);
}

// Discarding drops pending changes without writing them, which suits both an abandoned write and
// an archive opened for reading.
struct ArchiveCloser {
    void operator()(zip_t* za) const { zip_discard(za); }
};
using ArchiveHandle = std::unique_ptr<zip_t, ArchiveCloser>;

struct EntryCloser {
    void operator()(zip_file_t* file) const { zip_fclose(file); }
};
using EntryHandle = std::unique_ptr<zip_file_t, EntryCloser>;

// Queues the file without reading its content yet. libzip does that in zip_close, so the file must
// stay in place until then.
void addSingleFile(zip_t* za, const QString& file, const QString& archive) {
    const QFileInfo info(file);
    const QByteArray path = QFile::encodeName(info.absoluteFilePath());
    // Start 0 and length -1 take the file from its beginning to its end.
    zip_source_t* source = zip_source_file(za, path.constData(), 0, -1);
    if (!source)
        throw ArchiveError(QStringLiteral("无法读取要备份的文件 %1：%2")
                               .arg(file, archiveErrorText(za)));
    const QByteArray name = info.fileName().toUtf8();
    const zip_int64_t index = zip_file_add(za, name.constData(), source, ZIP_FL_ENC_UTF_8);
    if (index < 0) {
        // zip_file_add takes over the source when it succeeds. After a failure it is still ours to
        // free; freeing it in the success case would release it twice.
        zip_source_free(source);
        throw ArchiveError(QStringLiteral("无法写入备份文件 %1：%2")
                               .arg(archive, archiveErrorText(za)));
    }
    const auto entry = zip_uint64_t(index);
    const time_t mtime = time_t(info.lastModified().toSecsSinceEpoch());
    // A plain file readable by everyone who may read the archive, as "unzip" expects it.
    const zip_uint32_t mode = (S_IFREG | 0644u) << 16;
    if (zip_set_file_compression(za, entry, ZIP_CM_DEFLATE, kDeflateLevel) != 0 ||
        zip_file_set_mtime(za, entry, mtime, 0) != 0 ||
        zip_file_set_external_attributes(za, entry, 0, ZIP_OPSYS_UNIX, mode) != 0)
        throw ArchiveError(QStringLiteral("无法写入备份文件 %1：%2")
                               .arg(archive, archiveErrorText(za)));
}

// The index of the one entry called `entryName`; every other entry is left alone.
zip_uint64_t findOnlyEntry(zip_t* za, const QString& archive, const QString& entryName) {
    // The whole stored name is compared byte for byte, so case counts and "folder/name" does not
    // match "name".
    const QByteArray wanted = entryName.toUtf8();
    const zip_int64_t count = zip_get_num_entries(za, 0);
    zip_int64_t found = -1;
    for (zip_int64_t i = 0; i < count; ++i) {
        const char* name = zip_get_name(za, zip_uint64_t(i), ZIP_FL_ENC_GUESS);
        if (!name || wanted != name)
            continue;
        // The loop runs on after the first match for this test, so a second entry of the same name
        // is noticed instead of silently losing to the first.
        if (found >= 0)
            throw ArchiveError(
                QStringLiteral("压缩文件 %1 中有不止一个 %2，无法确定使用哪一个。")
                    .arg(archive, entryName));
        found = i;
    }
    if (found < 0)
        throw ArchiveError(
            QStringLiteral("压缩文件 %1 中没有 %2。").arg(archive, entryName));
    return zip_uint64_t(found);
}

void checkPlainFile(zip_t* za, zip_uint64_t index, const QString& archive,
                    const QString& entryName) {
    zip_uint8_t opsys = 0;
    zip_uint32_t attributes = 0;
    if (zip_file_get_external_attributes(za, index, 0, &opsys, &attributes) == 0 &&
        opsys == ZIP_OPSYS_UNIX) {
        // Unix entries carry the file mode in the upper 16 bits. The mode 0100644 set by
        // addSingleFile is stored as 0x81A40000 and comes back here as S_IFREG, while a link or a
        // folder gives another type. Type 0 means that none was recorded, and it is accepted.
        const mode_t type = mode_t(attributes >> 16) & S_IFMT;
        if (type != 0 && type != S_IFREG)
            throw ArchiveError(QStringLiteral("压缩文件 %1 中的 %2 不是普通文件。")
                                   .arg(archive, entryName));
    }
}

zip_stat_t statEntry(zip_t* za, zip_uint64_t index, const QString& archive,
                     const QString& entryName, qint64 maxSize) {
    zip_stat_t st;
    zip_stat_init(&st);
    // Size and CRC must both be present because copyEntry measures the data against them.
    if (zip_stat_index(za, index, 0, &st) != 0 || !(st.valid & ZIP_STAT_SIZE) ||
        !(st.valid & ZIP_STAT_CRC))
        throw ArchiveError(QStringLiteral("无法读取压缩文件 %1 中的 %2：%3")
                               .arg(archive, entryName, archiveErrorText(za)));
    if ((st.valid & ZIP_STAT_ENCRYPTION_METHOD) && st.encryption_method != ZIP_EM_NONE)
        throw ArchiveError(QStringLiteral("压缩文件 %1 中的 %2 已加密，无法读取。")
                               .arg(archive, entryName));
    // An entry of exactly maxSize bytes passes. maxSize must not be negative, as the cast would
    // turn it into a huge limit.
    if (st.size > zip_uint64_t(maxSize))
        throw ArchiveError(QStringLiteral("压缩文件 %1 中的 %2 太大（%3 字节），不予读取。")
                               .arg(archive, entryName)
                               .arg(st.size));
    return st;
}

void copyEntry(zip_t* za, zip_uint64_t index, const zip_stat_t& st, QSaveFile& out,
               const QString& archive, const QString& entryName) {
    EntryHandle entry(zip_fopen_index(za, index, 0));
    if (!entry)
        throw ArchiveError(QStringLiteral("无法读取压缩文件 %1 中的 %2：%3")
                               .arg(archive, entryName, archiveErrorText(za)));
    const auto damaged = [&](const QString& why) {
        return ArchiveError(QStringLiteral("压缩文件 %1 中的 %2 已损坏（%3）。")
                                .arg(archive, entryName, why));
    };
    QByteArray buffer(kChunk, Qt::Uninitialized);
    zip_uint64_t total = 0;
    // This call returns zlib's starting value; each later call carries the checksum on from the
    // previous piece.
    uLong crc = crc32(0, nullptr, 0);
    for (;;) {
        const zip_int64_t got = zip_fread(entry.get(), buffer.data(), zip_uint64_t(kChunk));
        if (got < 0)
            throw damaged(QString::fromUtf8(zip_error_strerror(zip_file_get_error(entry.get()))));
        if (got == 0)
            break;
        total += zip_uint64_t(got);
        // Tested before the write, so no more than the declared size reaches the output. As
        // statEntry has held that size to maxSize, the limit covers the real data too.
        if (total > st.size)
            throw damaged(QStringLiteral("数据比声明的长"));
        crc = crc32(crc, reinterpret_cast<const Bytef*>(buffer.constData()), uInt(got));
        if (out.write(buffer.constData(), got) != got)
            throw ArchiveError(
                QStringLiteral("无法写入文件 %1：%2").arg(out.fileName(), out.errorString()));
    }
    if (total != st.size)
        throw damaged(QStringLiteral("数据比声明的短"));
    // The checksum is complete only after the last piece, when the data is already in the
    // temporary file. The exception makes extractEntry drop it.
    if (zip_uint32_t(crc) != st.crc)
        throw damaged(QStringLiteral("校验和不符"));
}

} // namespace

void ZipArchive::writeSingleFile(const QString& file, const QString& archive) {
    if (!QFileInfo(file).isFile())
        throw ArchiveError(QStringLiteral("要备份的文件不存在：%1").arg(file));
    const QString part = archive + QStringLiteral(".part");
    // Clears what an interrupted earlier run may have left under this name.
    QFile::remove(part);
    int code = 0;
    ArchiveHandle za(zip_open(QFile::encodeName(part).constData(), ZIP_CREATE | ZIP_TRUNCATE,
                              &code));
    if (!za)
        throw ArchiveError(
            QStringLiteral("无法创建备份文件 %1：%2").arg(archive, zipErrorText(code)));
    try {
        addSingleFile(za.get(), file, archive);
    } catch (...) {
        za.reset();
        QFile::remove(part);
        throw;
    }
    // zip_close compresses and writes everything; on failure the handle is still ours.
    if (zip_close(za.get()) != 0) {
        // Copied first, because the reset frees the handle that owns the text.
        const QString reason = archiveErrorText(za.get());
        za.reset();
        QFile::remove(part);
        throw ArchiveError(QStringLiteral("无法写入备份文件 %1：%2").arg(archive, reason));
    }
    // A successful zip_close has already freed the handle, so the deleter must not run on it.
    za.release();
    // The content goes to disk before the rename, so that a crash does not leave the final name on
    // a half-written archive.
    syncFile(part);
    if (std::rename(QFile::encodeName(part).constData(), QFile::encodeName(archive).constData()) !=
        0) {
        QFile::remove(part);
        throw ArchiveError(QStringLiteral("无法保存备份文件 %1。").arg(archive));
    }
}

void ZipArchive::extractEntry(const QString& archive, const QString& entryName,
                              const QString& target, qint64 maxSize) {
    int code = 0;
    ArchiveHandle za(
        zip_open(QFile::encodeName(archive).constData(), ZIP_RDONLY | ZIP_CHECKCONS, &code));
    // With ZIP_CHECKCONS, libzip can refuse duplicate names while opening. This case comes before
    // the general one, which would call the file damaged.
    if (!za && code == ZIP_ER_EXISTS)
        throw ArchiveError(
            QStringLiteral("压缩文件 %1 中有不止一个同名的文件，无法确定使用哪一个。").arg(archive));
    if (!za)
        throw ArchiveError(QStringLiteral("无法打开压缩文件 %1，文件已损坏或不是zip文件（%2）。")
                               .arg(archive, zipErrorText(code)));
    const zip_uint64_t index = findOnlyEntry(za.get(), archive, entryName);
    checkPlainFile(za.get(), index, archive, entryName);
    const zip_stat_t st = statEntry(za.get(), index, archive, entryName, maxSize);

    // Opened after the checks above, so a refused entry creates no output at all.
    QSaveFile out(target);
    if (!out.open(QIODevice::WriteOnly))
        throw ArchiveError(
            QStringLiteral("无法写入文件 %1：%2").arg(target, out.errorString()));
    try {
        copyEntry(za.get(), index, st, out, archive, entryName);
    } catch (...) {
        out.cancelWriting();
        throw;
    }
    // The target is replaced here and not earlier; when the commit fails, it keeps its old
    // content.
    if (!out.commit())
        throw ArchiveError(QStringLiteral("无法写入文件 %1：%2").arg(target, out.errorString()));
}

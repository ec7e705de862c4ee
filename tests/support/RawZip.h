#pragma once

// Writes zip archives byte by byte, so that a test can make the archives a careful writer never
// would: hostile entry names, duplicate names, links, sizes and checksums that lie.

#include <QByteArray>
#include <QFile>
#include <QList>
#include <QString>
#include <QtEndian>
#include <zlib.h>

struct RawZipEntry {
    QByteArray name;
    QByteArray data;
    bool deflate = false;
    quint32 unixMode = 0100644; // S_IFLNK | 0777 = 0120777 makes a link
    qint64 declaredSize = -1;   // the uncompressed size the headers claim; -1: the real one
    bool badCrc = false;
};

class RawZip {
public:
    static QByteArray build(const QList<RawZipEntry>& entries) {
        QByteArray out;
        QByteArray central;
        for (const RawZipEntry& e : entries) {
            const QByteArray stored = e.deflate ? rawDeflate(e.data) : e.data;
            quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(e.data.constData()),
                                        uInt(e.data.size())));
            if (e.badCrc)
                crc ^= 0x5a5a5a5au;
            const quint32 size = quint32(e.declaredSize >= 0 ? e.declaredSize : e.data.size());
            const quint32 offset = quint32(out.size());
            const quint16 method = e.deflate ? 8 : 0;
            // Local header.
            put32(out, 0x04034b50);
            put16(out, 20);
            put16(out, 0x0800); // names in UTF-8
            put16(out, method);
            put16(out, 0);      // time
            put16(out, 0x21);   // date 1980-01-01
            put32(out, crc);
            put32(out, quint32(stored.size()));
            put32(out, size);
            put16(out, quint16(e.name.size()));
            put16(out, 0);
            out += e.name;
            out += stored;
            // Central directory record.
            put32(central, 0x02014b50);
            put16(central, quint16(3 << 8 | 20)); // made by Unix
            put16(central, 20);
            put16(central, 0x0800);
            put16(central, method);
            put16(central, 0);
            put16(central, 0x21);
            put32(central, crc);
            put32(central, quint32(stored.size()));
            put32(central, size);
            put16(central, quint16(e.name.size()));
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            put16(central, 0);
            put32(central, e.unixMode << 16);
            put32(central, offset);
            central += e.name;
        }
        const quint32 centralOffset = quint32(out.size());
        out += central;
        put32(out, 0x06054b50);
        put16(out, 0);
        put16(out, 0);
        put16(out, quint16(entries.size()));
        put16(out, quint16(entries.size()));
        put32(out, quint32(central.size()));
        put32(out, centralOffset);
        put16(out, 0);
        return out;
    }

    static bool write(const QString& path, const QList<RawZipEntry>& entries) {
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly))
            return false;
        return file.write(build(entries)) >= 0;
    }

private:
    static void put16(QByteArray& out, quint16 v) {
        const quint16 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 2);
    }
    static void put32(QByteArray& out, quint32 v) {
        const quint32 le = qToLittleEndian(v);
        out.append(reinterpret_cast<const char*>(&le), 4);
    }
    static QByteArray rawDeflate(const QByteArray& data) {
        z_stream zs{};
        deflateInit2(&zs, 6, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY);
        QByteArray out(int(deflateBound(&zs, uLong(data.size()))), '\0');
        zs.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(data.constData()));
        zs.avail_in = uInt(data.size());
        zs.next_out = reinterpret_cast<Bytef*>(out.data());
        zs.avail_out = uInt(out.size());
        deflate(&zs, Z_FINISH);
        out.truncate(int(zs.total_out));
        deflateEnd(&zs);
        return out;
    }
};

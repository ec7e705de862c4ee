/*
 * Supplies the viewer tests with a temporary folder of pictures, a set of options of their own,
 * and ways to compare pictures. While a fixture lives, the global IniOptions points at its
 * options, so a window under test must be built after it and destroyed before it. Tests take
 * checksums before and after an action to prove which files it touched. Pictures are compared
 * pixel by pixel for lossless formats, or by the middles of their quadrants where encoding or
 * scaling shifts the colours.
 */
#pragma once

#include "uIniOptions.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QTemporaryDir>
#include <QtTest>

// A folder of small pictures whose quadrants have four different colours, so that every turn
// of a picture can be told from every other.
struct PictureFixture {
    QTemporaryDir dir;
    TIniOptions options;
    // Borrowed, not owned: put back by the destructor, so nested fixtures must end in the reverse
    // order of their making.
    TIniOptions* previousOptions;

    PictureFixture() : previousOptions(IniOptions) { IniOptions = &options; }
    ~PictureFixture() { IniOptions = previousOptions; }

    static QImage quadrants(int width, int height) {
        QImage image(width, height, QImage::Format_RGB32);
        // For an odd size the right and lower quadrants get the extra pixel: a width of 5 gives 2
        // columns on the left and 3 on the right.
        const int w = width / 2, h = height / 2;
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                const QColor colour =
                    y < h ? (x < w ? Qt::red : Qt::green) : (x < w ? Qt::blue : Qt::white);
                image.setPixel(x, y, colour.rgb());
            }
        return image;
    }

    QString path(const QString& name) const { return dir.filePath(name); }

    QString write(const QString& name, const QImage& image, const char* format = nullptr) {
        const QString file = path(name);
        // Lets a name carry a folder, as "sub/f.png" does.
        QDir().mkpath(QFileInfo(file).absolutePath());
        // With a null format QImage goes by the suffix of the name. A failure ends the whole test
        // program, since no case could mean anything without its picture.
        if (!image.save(file, format))
            qFatal("fixture picture not written: %s", qPrintable(file));
        return file;
    }

    // The bytes go out as they are, so the content need not match the suffix.
    QString writeBytes(const QString& name, const QByteArray& bytes) {
        const QString file = path(name);
        QDir().mkpath(QFileInfo(file).absolutePath());
        QFile out(file);
        if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
            qFatal("fixture file not written: %s", qPrintable(file));
        return file;
    }

    // The standard folder: three readable pictures, one broken one, and what must not be listed.
    void fillStandardFolder() {
        write("a.png", quadrants(40, 20));
        write("b.png", quadrants(30, 60));
        write("c.jpg", quadrants(64, 32), "JPG");
        write("d.bmp", quadrants(20, 20));
        writeBytes("e_broken.png", "this is not a picture");
        write(".hidden.png", quadrants(10, 10));
        write("sub/f.png", quadrants(10, 10));
        writeBytes("notes.txt", "not listed");
    }

    // Checksums of every file below the folder, by relative path.
    QMap<QString, QByteArray> checksums() const {
        QMap<QString, QByteArray> sums;
        // Hidden files and subfolders are included, so a leftover temporary file shows up as an
        // extra key even if its name starts with a dot.
        QDirIterator it(dir.path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString file = it.next();
            QFile in(file);
            if (in.open(QIODevice::ReadOnly))
                sums.insert(QDir(dir.path()).relativeFilePath(file),
                            QCryptographicHash::hash(in.readAll(), QCryptographicHash::Sha1));
        }
        return sums;
    }
};

// Largest difference of one colour channel between two pictures of the same size (-1 when the
// sizes differ).
inline int largestDifference(const QImage& one, const QImage& other) {
    if (one.size() != other.size())
        return -1;
    // Both are brought to one format without alpha, so a file that was read back in another pixel
    // format still compares equal.
    const QImage a = one.convertToFormat(QImage::Format_RGB32);
    const QImage b = other.convertToFormat(QImage::Format_RGB32);
    int largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const QRgb p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(q)),
                                std::abs(qGreen(p) - qGreen(q)), std::abs(qBlue(p) - qBlue(q))});
        }
    return largest;
}

// The colours at the middle of the four quadrants; robust against lossy formats.
inline QList<QColor> quadrantColours(const QImage& image) {
    const int w = image.width(), h = image.height();
    QList<QColor> colours;
    // For 40 × 20 the points are (10, 5), (30, 5), (10, 15) and (30, 15), far from the edges where
    // lossy formats blend colours.
    for (const QPoint& p : {QPoint(w / 4, h / 4), QPoint(3 * w / 4, h / 4),
                            QPoint(w / 4, 3 * h / 4), QPoint(3 * w / 4, 3 * h / 4)})
        colours << image.pixelColor(p);
    return colours;
}

// A channel may differ by exactly the tolerance; one more fails. Pictures of different sizes are
// never the same, so scale one first if only the colours matter.
inline bool sameQuadrants(const QImage& one, const QImage& other, int tolerance = 40) {
    if (one.size() != other.size())
        return false;
    const QList<QColor> a = quadrantColours(one), b = quadrantColours(other);
    for (int i = 0; i < a.size(); ++i)
        if (std::abs(a[i].red() - b[i].red()) > tolerance ||
            std::abs(a[i].green() - b[i].green()) > tolerance ||
            std::abs(a[i].blue() - b[i].blue()) > tolerance)
            return false;
    return true;
}

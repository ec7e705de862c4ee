#pragma once

// Documents made by LibreOffice itself, for the tests that compare with it: a flat ODF text is
// written here and converted by soffice (headless, a profile of its own) into the format asked.

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QUrl>

namespace OfficeFixtures {

inline QString soffice() {
    return QStandardPaths::findExecutable(QStringLiteral("soffice"));
}

// Runs soffice --convert-to `filter` on `source` into `outDir`; the converted file, or empty.
inline QString convert(const QString& source, const QString& filter, const QString& outDir,
                       const QString& suffix) {
    QTemporaryDir profile;
    QProcess p;
    p.setProcessChannelMode(QProcess::MergedChannels);
    p.start(soffice(), {QStringLiteral("--headless"), QStringLiteral("--norestore"),
                        QStringLiteral("-env:UserInstallation=") + QUrl::fromLocalFile(profile.path()).toString(),
                        QStringLiteral("--convert-to"), filter, QStringLiteral("--outdir"), outDir, source});
    if (!p.waitForFinished(120000) || p.exitCode() != 0) {
        p.kill();
        p.waitForFinished(5000);
        return {};
    }
    const QString out = QDir(outDir).filePath(QFileInfo(source).completeBaseName() + QLatin1Char('.') + suffix);
    return QFileInfo::exists(out) ? out : QString();
}

// The paragraphs of LibreOffice's text export of `file`, each trimmed (labels stay in front).
inline QStringList textExport(const QString& file, const QString& outDir) {
    const QString txt = convert(file, QStringLiteral("txt:Text (encoded):UTF8"), outDir, QStringLiteral("txt"));
    QFile f(txt);
    if (txt.isEmpty() || !f.open(QIODevice::ReadOnly))
        return {};
    QString text = QString::fromUtf8(f.readAll());
    if (text.startsWith(QChar(0xfeff)))
        text.remove(0, 1);
    QStringList lines;
    for (const QString& line : text.split(QLatin1Char('\n')))
        lines << line.trimmed();
    while (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

// A 60 × 20 mm drawing, its left two thirds red and its right third blue, saved by LibreOffice
// Draw as a Windows metafile ("wmf" or "emf"); empty without Draw.
inline QByteArray metafile(const QString& format, const QString& folder) {
    const QString svg = QDir(folder).filePath(QStringLiteral("drawing.svg"));
    QFile f(svg);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return {};
    f.write("<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"60mm\" height=\"20mm\" "
            "viewBox=\"0 0 60 20\"><rect x=\"0\" y=\"0\" width=\"40\" height=\"20\" "
            "fill=\"#ff0000\"/><rect x=\"40\" y=\"0\" width=\"20\" height=\"20\" "
            "fill=\"#0000ff\"/></svg>");
    f.close();
    QFile out(convert(svg, format, folder, format));
    return out.open(QIODevice::ReadOnly) ? out.readAll() : QByteArray();
}

inline const char* kFodtHead =
    "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<office:document "
    "xmlns:office=\"urn:oasis:names:tc:opendocument:xmlns:office:1.0\" "
    "xmlns:style=\"urn:oasis:names:tc:opendocument:xmlns:style:1.0\" "
    "xmlns:text=\"urn:oasis:names:tc:opendocument:xmlns:text:1.0\" "
    "xmlns:draw=\"urn:oasis:names:tc:opendocument:xmlns:drawing:1.0\" "
    "xmlns:svg=\"urn:oasis:names:tc:opendocument:xmlns:svg-compatible:1.0\" "
    "xmlns:fo=\"urn:oasis:names:tc:opendocument:xmlns:xsl-fo-compatible:1.0\" office:version=\"1.3\" "
    "office:mimetype=\"application/vnd.oasis.opendocument.text\"><office:automatic-styles>"
    "<text:list-style style:name=\"LD\"><text:list-level-style-number text:level=\"1\" "
    "style:num-suffix=\".\" style:num-format=\"1\"/></text:list-style>"
    "<text:list-style style:name=\"LC\"><text:list-level-style-number text:level=\"1\" "
    "style:num-suffix=\"、\" style:num-format=\"一, 二, 三, ...\"/></text:list-style>"
    "<text:list-style style:name=\"LA\"><text:list-level-style-number text:level=\"1\" "
    "style:num-suffix=\")\" style:num-format=\"a\"/></text:list-style>"
    "<style:style style:name=\"Sup\" style:family=\"text\"><style:text-properties "
    "style:text-position=\"super 58%\"/></style:style>"
    "</office:automatic-styles><office:body><office:text>";
inline const char* kFodtTail = "</office:text></office:body></office:document>";

inline QByteArray list(const char* style, const QStringList& items) {
    QByteArray xml = QByteArray("<text:list text:style-name=\"") + style + "\">";
    for (const QString& item : items)
        xml += "<text:list-item><text:p>" + item.toUtf8() + "</text:p></text:list-item>";
    return xml + "</text:list>";
}

inline QByteArray p(const QByteArray& content) {
    return "<text:p>" + content + "</text:p>";
}

inline QByteArray picture(const QByteArray& png) {
    return "<draw:frame svg:width=\"2cm\" svg:height=\"1cm\" text:anchor-type=\"as-char\"><draw:image>"
           "<office:binary-data>" + png.toBase64() + "</office:binary-data></draw:image></draw:frame>";
}

inline bool writeFodt(const QString& path, const QByteArray& body) {
    QFile f(path);
    if (!f.open(QIODevice::WriteOnly | QIODevice::Truncate))
        return false;
    f.write(QByteArray(kFodtHead) + body + kFodtTail);
    return true;
}

// The import's document of the first-run test: a title, five questions in a Word list (the
// second with x² and a picture), and three typed numbers 6、 7. 8.
inline QByteArray questionsBody(const QByteArray& png) {
    QByteArray items;
    const QList<QByteArray> texts = {
        "一个数的平方是16，这个数是多少？",
        "化简 x<text:span text:style-name=\"Sup\">2</text:span>+2x+1，看图：" + picture(png),
        "3的倒数是多少？", "写出两个质数。", "比较大小：0.5和0.45。"};
    items = "<text:list text:style-name=\"LD\">";
    for (const QByteArray& t : texts)
        items += "<text:list-item><text:p>" + t + "</text:p></text:list-item>";
    items += "</text:list>";
    return p("期中测试 数学") + items + p("6、计算 12+30。") + p("7.计算 7×8。") + p("8.计算 100-1。");
}

} // namespace OfficeFixtures

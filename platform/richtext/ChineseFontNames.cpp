/*
 * One alias table serves both functions here: installing gives Qt each name with its substitute
 * faces, and listing returns the names that have at least one of those faces in the font database.
 * Listing installs first, so a name it returns can already be drawn through its substitute.
 */
#include "ChineseFontNames.h"

#include <QFont>
#include <QFontDatabase>

namespace {

struct Alias {
    const char* name; // as UTF-8
    QStringList faces;
};

const QList<Alias>& aliases() {
    const QStringList song{QStringLiteral("Noto Serif CJK SC"), QStringLiteral("Source Han Serif SC"),
                           QStringLiteral("AR PL UMing CN"), QStringLiteral("Noto Sans CJK SC")};
    const QStringList hei{QStringLiteral("Noto Sans CJK SC"), QStringLiteral("Source Han Sans SC"),
                          QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("WenQuanYi Zen Hei")};
    const QStringList kai{QStringLiteral("AR PL UKai CN"), QStringLiteral("Noto Serif CJK SC"),
                          QStringLiteral("AR PL UMing CN")};
    // Built on first use and kept. Faces stand in order of preference, and the order of the names
    // is the order available() returns them in.
    static const QList<Alias> list{
        {"宋体", song},  {"SimSun", song},          {"新宋体", song}, {"NSimSun", song},
        {"仿宋", song},  {"FangSong", song},        {"仿宋_GB2312", song},
        {"黑体", hei},   {"SimHei", hei},           {"微软雅黑", hei}, {"Microsoft YaHei", hei},
        {"楷体", kai},   {"KaiTi", kai},            {"楷体_GB2312", kai},
    };
    return list;
}

bool anyInstalled(const QStringList& faces) {
    const QStringList installed = QFontDatabase::families();
    for (const QString& face : faces)
        if (installed.contains(face, Qt::CaseInsensitive))
            return true;
    return false;
}

} // namespace

void ChineseFontNames::install() {
    // The static initialiser runs the lambda on the first call only, so later calls, such as those
    // from available(), don't go through the table again.
    static const bool done = [] {
        for (const Alias& alias : aliases())
            QFont::insertSubstitutions(QString::fromUtf8(alias.name), alias.faces);
        return true;
    }();
    Q_UNUSED(done);
}

QStringList ChineseFontNames::available() {
    install();
    QStringList names;
    for (const Alias& alias : aliases())
        if (anyInstalled(alias.faces))
            names << QString::fromUtf8(alias.name);
    return names;
}

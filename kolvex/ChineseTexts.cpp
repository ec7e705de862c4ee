/*
 * Sets the font first and then loads Qt's catalogue, so the font stays in place even when the
 * catalogue is not found.
 */
#include "ChineseTexts.h"

#include <QApplication>
#include <QFont>
#include <QLibraryInfo>
#include <QTranslator>

namespace {

bool installQtCatalogue(QApplication& app) {
    // Installing a translator does not transfer ownership; as a child of the application it lives
    // as long as its texts are needed.
    auto* translator = new QTranslator(&app);
    if (!translator->load(QStringLiteral("qtbase_zh_CN"),
                          QLibraryInfo::path(QLibraryInfo::TranslationsPath))) {
        delete translator;
        return false;
    }
    return QApplication::installTranslator(translator);
}

void useChineseFont(QApplication& app) {
    QFont font = app.font();
    // The first installed family that has the characters wins; the desktop's own comes last.
    font.setFamilies(
        {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"), font.family()});
    app.setFont(font);
}

} // namespace

bool InstallChineseTexts(QApplication& app) {
    useChineseFont(app);
    return installQtCatalogue(app);
}

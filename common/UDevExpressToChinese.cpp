#include "UDevExpressToChinese.h"

#include "ComponentTexts.h"

#include <QApplication>
#include <QFont>
#include <QLocale>
#include <QTranslator>

namespace {

// Both catalogues are built into the program (see common/CMakeLists.txt).
void installCatalogue(const QString& resource) {
    auto* translator = new QTranslator(qApp);
    if (translator->load(resource))
        QCoreApplication::installTranslator(translator);
    else
        delete translator;
}

void useChineseFont() {
    QFont font = QApplication::font();
    // The first installed family that has the characters wins; the desktop's own comes last.
    font.setFamilies(
        {QStringLiteral("Noto Sans CJK SC"), QStringLiteral("WenQuanYi Micro Hei"), font.family()});
    QApplication::setFont(font);
}

} // namespace

void ReplaceResourceStrings() {
    installCatalogue(QStringLiteral(":/translations/qtbase_zh_CN.qm"));
    installCatalogue(QStringLiteral(":/translations/kolvex_zh_CN.qm"));
    QLocale::setDefault(QLocale(QLocale::Chinese, QLocale::China));
    // A native dialog would follow the desktop's language, not the program's.
    QCoreApplication::setAttribute(Qt::AA_DontUseNativeDialogs);
    ComponentTexts::load();
    useChineseFont();
}

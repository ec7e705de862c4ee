/*
 * Guides the user through exporting a pack to an XML file and importing one, leaving the file
 * format and the database work to PackExchangeFile. Both paths ask first, return quietly on an
 * empty answer, and turn a DatabaseError into a message. addPlugins hooks them into the
 * navigation, where an import is followed by a reload. The id source, pack chooser and file
 * display are replaceable function objects, looked up at each call.
 */
#include "uPackExchange.h"

#include "DatabaseError.h"
#include "MessageService.h"
#include "PackExchangeFile.h"
#include "Shell.h"
#include "TreeList.h"
#include "uConst.h"
#include "uDmMain.h"
#include "uWinPublic.h"

#include <QFileInfo>

using dataset::DatabaseError;

std::function<QString()> TPackExchange::selectPackId = [] { return SelectPackId(); };
std::function<QString()> TPackExchange::newId = [] { return NewId(); };
std::function<void(const QString&)> TPackExchange::revealFile = [](const QString& file) {
    Shell::showInFileManager(file);
};

namespace {

// The chosen name with the default extension when it has none; empty when the user declined
// to replace a file that the extension led to.
QString withXmlSuffix(QString path) {
    // A name with any suffix is kept: "a.txt" stays, "a" becomes "a.xml", and "v1.2" also stays
    // because "2" counts as its suffix.
    if (path.isEmpty() || !QFileInfo(path).suffix().isEmpty())
        return path;
    path += QStringLiteral(".xml");
    // The dialog asked about the name it was given only.
    if (QFileInfo::exists(path) && !MessageService::instance().askYesNo(
                                       QStringLiteral("文件“%1”已存在，要替换它吗？").arg(path)))
        return {};
    return path;
}

} // namespace

void TPackExchange::exportPack(const QString& packId) {
    if (packId.isEmpty())
        return;
    const QString path = withXmlSuffix(MessageService::instance().getSaveFileName(
        QStringLiteral("另存为"), QString(), QStringLiteral("导出文件(*.xml)")));
    if (path.isEmpty())
        return;
    try {
        PackExchangeFile::write(*dmMain->conMain, packId, path);
    } catch (const DatabaseError& error) {
        ShowError(QStringLiteral("导出失败：%1").arg(error.message()));
        return;
    }
    // Reached after a successful write only, so a failed export reveals no file.
    revealFile(path);
}

int TPackExchange::importPack() {
    const QString packId = selectPackId();
    if (packId.isEmpty())
        return 0;
    QString path = MessageService::instance().getOpenFileName(QStringLiteral("打开"), QString(),
                                                              QStringLiteral("导入文件(*.xml)"));
    if (path.isEmpty())
        return 0;
    // A name typed without its extension means the file with the default one.
    if (!QFileInfo::exists(path) && QFileInfo(path).suffix().isEmpty() &&
        QFileInfo::exists(path + QStringLiteral(".xml")))
        path += QStringLiteral(".xml");
    try {
        return PackExchangeFile::read(*dmMain->conMain, path, packId, newId);
    } catch (const DatabaseError& error) {
        ShowError(QStringLiteral("导入失败，题库没有改变：%1").arg(error.message()));
        return 0;
    }
}

void TPackExchange::addPlugins(TfraBank_Nav* nav, TfraBank_Nav::Plugins& plugins) {
    // The focused pack is read when the export runs, not when the plugin is set; an empty id makes
    // exportPack return at once. Both lambdas keep the bare nav pointer, so nav must outlive them.
    plugins.exportPack = [nav] { exportPack(nav->treeLstMuLu->focusedId()); };
    plugins.importPack = [nav] {
        importPack();
        // The lock brackets the reload, so that change events of the tree being refilled do not
        // interfere with the one explicit question query. Catching the DatabaseError inside the
        // bracket lets the unlock below run after a failed reload as well.
        nav->LockChangeEvent(1);
        try {
            nav->GetPackData();
            emit nav->OnGetQuestions(nav->buildCondition());
        } catch (const DatabaseError& error) {
            ShowError(error.message());
        }
        nav->LockChangeEvent(0);
    };
}

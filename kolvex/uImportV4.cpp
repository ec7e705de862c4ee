/*
 * Copies the categories, packs, questions and plans of an old backup into the store. Run backs up
 * the store, extracts the old database into a temporary folder, opens it on the shared import
 * connection and then runs the four imports inside one transaction on the main connection.
 * Failures travel as exceptions to Run, which shows them and returns false without having
 * committed.
 */
#include "uImportV4.h"

#include "ExceptionText.h"
#include "ZipArchive.h"
#include "uBackup.h"
#include "uCLS_Category.h"
#include "uCLS_Pack.h"
#include "uCLS_Plan.h"
#include "uDmMain.h"
#include "uFraQuestionItem.h"
#include "uPublic_Progress.h"
#include "uWinPublic.h"

#include <QFile>
#include <QTemporaryDir>

#include <exception>
#include <memory>

using dataset::DatabaseError;
using dataset::Transaction;

namespace {

// Far above any old database, but a bound on what an archive may make us write.
constexpr qint64 kMaxDatabaseSize = qint64(16) << 30;

// The import also works when no progress window exists: the three helpers then do nothing.
void progressInit(const QString& hint, double max) {
    if (!frmPublic_Progress)
        return;
    frmPublic_Progress->init(hint, max);
    frmPublic_Progress->show();
}
void progressStep() {
    if (frmPublic_Progress)
        frmPublic_Progress->StepIt();
}
void progressHide() {
    if (frmPublic_Progress)
        frmPublic_Progress->hide();
}

// The old database stays open only for the length of one import.
struct ImportConnectionClosed {
    ~ImportConnectionClosed() {
        dmMain->conImport->close();
        dmMain->conImport->setReadOnly(false);
    }
};

} // namespace

bool TImportV4::Run(const QString& archive) {
    m_skipped = 0;
    // Declared before the other guards and therefore destroyed last; it hides the progress window
    // on every way out of Run.
    struct ProgressHidden {
        ~ProgressHidden() { progressHide(); }
    } progressHidden;
    QTemporaryDir folder(TBackup::workFolder() + QStringLiteral("v4-XXXXXX"));
    // Before anything is extracted: the old database of an earlier import is let go. At the end
    // the connection closes before its folder goes.
    ImportConnectionClosed importClosed;
    dmMain->conImport->close();
    try {
        progressInit(QStringLiteral("开始备份文件"), 10);
        dmMain->conMain->close();
        progressStep();
        TBackup::RunAutoBackup();
        progressStep();

        progressInit(QStringLiteral("开始解压文件"), 5);
        if (!folder.isValid())
            throw DatabaseError(QStringLiteral("无法在 %1 中创建临时文件夹。").arg(TBackup::workFolder()));
        const QString database = folder.filePath(databaseEntry());
        ZipArchive::extractEntry(archive, databaseEntry(), database, kMaxDatabaseSize);
        progressStep();
        // Set before connecting, so the old database is opened read-only. ImportConnectionClosed
        // resets the flag after closing, because the next user of this shared connection would
        // otherwise inherit it.
        dmMain->conImport->setReadOnly(true);
        if (!dmMain->ConnectDatabase(dmMain->conImport, database))
            throw DatabaseError(QStringLiteral("无法打开旧版备份中的数据库：%1")
                                    .arg(dmMain->lastConnectError()));
        progressStep();
        dmMain->conMain->handle();
        progressStep();
        progressHide();

        // An exception from any of the four imports skips commit() and lands in the handler below.
        Transaction transaction(*dmMain->conMain);
        ImportV4Categories();
        ImportV4Packs();
        ImportV4Questions();
        ImportV4Plans();
        transaction.commit();
    } catch (const std::exception& error) {
        progressHide();
        ShowError(exceptionText(error));
        return false;
    }
    progressHide();
    if (m_skipped > 0)
        ShowInfo(QStringLiteral("数据导入成功！\r有 %1 道题目在旧版中不属于任何目录，没有导入。")
                     .arg(m_skipped));
    else
        ShowInfo(QStringLiteral("数据导入成功！"));
    return true;
}

// One entity serves all rows, so Load4V4 has to set every field that Save writes, or a value of
// the previous row would carry over. An empty table returns before a progress run is started.
template <typename Entity> void TImportV4::importTable(const QString& sql, const QString& hint) {
    const auto rows = OpenSQL(sql, {}, dmMain->conImport);
    if (rows->isEmpty()) {
        progressHide();
        return;
    }
    progressInit(hint, rows->recordCount());
    Entity entity;
    for (rows->first(); !rows->eof(); rows->next()) {
        entity.Load4V4(*rows);
        entity.Save();
        progressStep();
    }
    progressHide();
}

void TImportV4::ImportV4Categories() {
    importTable<TCategory>(QStringLiteral("select * from FenLei"),
                           QStringLiteral("开始导入分类数据..."));
}

void TImportV4::ImportV4Packs() {
    importTable<TPack>(QStringLiteral("select * from JieGou"), QStringLiteral("开始导入目录数据..."));
}

void TImportV4::ImportV4Plans() {
    importTable<TPlan>(QStringLiteral("select * from JiHua"), QStringLiteral("开始导入计划数据..."));
}

// Questions go through a hidden question item instead of importTable. Only the ids are read here;
// the item loads the rest itself. It is deleted at the end of each round, so one item exists at a
// time although m_host is its parent.
void TImportV4::ImportV4Questions() {
    const auto ids = OpenSQL(QStringLiteral("select TiMuId from TiMu"), {}, dmMain->conImport);
    progressInit(QStringLiteral("开始导入题目..."), ids->recordCount());
    for (ids->first(); !ids->eof(); ids->next()) {
        auto item = std::make_unique<TfraQuestionItem>(m_host);
        item->hide();
        item->InitQuestionItemLayout(m_style);
        item->Load4V4(ids->text(QStringLiteral("TiMuId")));
        const QString pack = item->PackId();
        if (pack.isEmpty() || pack == QLatin1String("-1")) {
            ++m_skipped;
        } else {
            // With the item's own error display off, a failed save is thrown instead, which ends
            // the whole import uncommitted with a single message from Run.
            item->setShowSaveErrors(false);
            if (!item->Save(pack))
                throw DatabaseError(item->lastError());
        }
        progressStep();
    }
    progressHide();
}

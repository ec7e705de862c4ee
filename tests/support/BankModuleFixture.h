#pragma once

// The question-bank page (navigation and list) on the fixture bank of BankFixture.h, laid out
// and loaded as the main window does it, with the list's pickers answered by the test.

#include "BankFixture.h"
#include "DataModuleFixture.h"

#include "GridView.h"
#include "PackTree.h"
#include "TreeList.h"
#include "IdTreeModel.h"
#include "uDevPublic.h"
#include "uFraBank_List.h"
#include "uFraBank_Nav.h"
#include "uFraModuleQuestionBank.h"

#include <QCoreApplication>
#include <QTabWidget>

struct BankModule : DataModuleFixture {
    explicit BankModule(bool leftHand = false, const QString& extraSql = {})
        : DataModuleFixture(true, bank::fixtureSql() + extraSql) {
        dm->DataModuleCreate();
        IniOptions->SystemLeftHand = leftHand;
        IniOptions->ConstCurFenLeiID = QStringLiteral("cA");
        IniOptions->ConstCurMuLuID = QStringLiteral("A");
        messages.clear();
        module = new TfraModuleQuestionBank;
        module->InitModuleLayout();
        module->resize(1000, 600);
        // As the real picker does, the chosen pack becomes the current one.
        list()->selectPackId = [this] {
            if (!packAnswer.isEmpty())
                IniOptions->ConstCurMuLuID = packAnswer;
            return packAnswer;
        };
        list()->selectJiHuaId = [this] { return planAnswer; };
        list()->OnEditQuestions = [this](const QStringList& ids) { edited << ids; };
        module->GetData();
        QCoreApplication::processEvents();
    }
    ~BankModule() { delete module; }

    TfraBank_List* list() const { return fraBank_List; }
    TfraBank_Nav* nav() const { return fraBank_Nav; }
    GridView* grid() const { return list()->bandViewTiMuList; }
    int record(const QString& id) const {
        for (int r = 0; r < grid()->recordCount(); ++r)
            if (grid()->value(r, list()->column(QStringLiteral("id"))).toString() == id)
                return r;
        return -1;
    }
    // The ids the list shows, in the grid's order; and those of them that are ticked.
    QStringList shown() const {
        return GetColumnValues(grid(), grid()->tickColumn(), list()->column(QStringLiteral("id")),
                               false, false);
    }
    QStringList ticked() const {
        return GetColumnValues(grid(), grid()->tickColumn(), list()->column(QStringLiteral("id")),
                               true, false);
    }
    void tick(const QStringList& ids) {
        for (const QString& id : ids)
            grid()->setTicked(record(id), true);
    }
    void focus(const QString& id) { grid()->setFocusedRecord(record(id)); }
    void focusPack(const QString& id) {
        nav()->treeLstMuLu->setFocusedNode(nav()->packTree->model()->indexOfId(id));
        QCoreApplication::processEvents();
    }
    void showPage(int tag) { nav()->pcNav->setCurrentWidget(nav()->pageOfTag(tag)); }
    // The first column of every row the statement reads, as text.
    QStringList texts(const QString& sql, const QVariantList& values = {}) const {
        const auto rows = OpenSQL(sql, values);
        return rows->texts(rows->columnName(0));
    }
    QString text(const QString& sql, const QVariantList& values = {}) const {
        return texts(sql, values).value(0);
    }

    TfraModuleQuestionBank* module = nullptr;
    QString packAnswer;
    QString planAnswer;
    QList<QStringList> edited;
};

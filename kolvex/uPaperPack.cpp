/*
 * Loads a pack row and then its category row into plain fields during construction. The setters
 * change the fields in memory alone: SetId neither reloads the other values nor updates Exists.
 */
#include "uPaperPack.h"

#include "Query.h"
#include "uDmMain.h"
#include "uIniOptions.h"

TPaperPack::TPaperPack() : FId(IniOptions->ConstCurMuLuID) {
    load();
}

TPaperPack::TPaperPack(const QString& packId) : FId(packId) {
    load();
}

void TPaperPack::load() {
    const auto pack = OpenSQL(QStringLiteral("select * from tb_pack where id = ?"), {FId});
    // Depends on the pack row alone: with a missing category, Exists stays true while grade, term,
    // subject and category title are empty.
    FExists = !pack->isEmpty();
    if (!FExists)
        return;
    FCateId = pack->text(QStringLiteral("CateId"));
    FPackTitle = pack->text(QStringLiteral("Title"));
    const auto category = OpenSQL(QStringLiteral("select * from tb_category where id = ?"), {FCateId});
    if (category->isEmpty())
        return;
    FNianJi = category->text(QStringLiteral("NianJi"));
    FXueQi = category->text(QStringLiteral("XueQi"));
    FXueKe = category->text(QStringLiteral("XueKe"));
    FCateTitle = category->text(QStringLiteral("Title"));
}

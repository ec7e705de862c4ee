#pragma once

#include <QString>

// The exam paper a teacher registers scores and wrong questions for: a pack of the bank whose
// questions carry the paper's numbers (OriginalCode), with its category's grade, term and
// subject. Read once when it is made; a missing pack or category row leaves its values empty.
class TPaperPack {
public:
    // The pack named by the current-pack setting.
    TPaperPack();
    explicit TPaperPack(const QString& packId);

    // False when the pack row was not found: there is no paper to register against.
    bool Exists() const { return FExists; }

    QString Id() const { return FId; }
    void SetId(const QString& v) { FId = v; }
    QString CateId() const { return FCateId; }
    void SetCateId(const QString& v) { FCateId = v; }
    QString PackTitle() const { return FPackTitle; }
    void SetPackTitle(const QString& v) { FPackTitle = v; }
    QString CateTitle() const { return FCateTitle; }
    void SetCateTitle(const QString& v) { FCateTitle = v; }
    QString NianJi() const { return FNianJi; }
    void SetNianJi(const QString& v) { FNianJi = v; }
    QString XueQi() const { return FXueQi; }
    void SetXueQi(const QString& v) { FXueQi = v; }
    QString XueKe() const { return FXueKe; }
    void SetXueKe(const QString& v) { FXueKe = v; }

private:
    void load();

    QString FId;
    QString FCateId;
    QString FPackTitle;
    QString FCateTitle;
    QString FNianJi;
    QString FXueQi;
    QString FXueKe;
    bool FExists = false;
};

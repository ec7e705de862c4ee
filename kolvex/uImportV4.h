#pragma once

#include <QString>

class PartStyle;
class QWidget;

// The import of a backup of the notebook's previous version: its categories, packs, questions
// and plans are copied into the store under their old ids, in one transaction, after a safety
// backup of the store. Only the archive's root entry Quorvan_Varnok_V4.db is read, into a fresh
// temporary folder of each import, and opened read-only. A question without a pack in the old
// database is not imported (no dialog interrupts the batch); the closing message counts them.
class TImportV4 {
public:
    // The hidden question items are children of `host` and laid out with `style`.
    TImportV4(QWidget* host, PartStyle* style) : m_host(host), m_style(style) {}

    // Runs the import and shows its outcome ("数据导入成功！" or the error). True on success.
    bool Run(const QString& archive);

    int skippedQuestions() const { return m_skipped; }

    static QString databaseEntry() { return QStringLiteral("Quorvan_Varnok_V4.db"); }

private:
    void ImportV4Categories();
    void ImportV4Packs();
    void ImportV4Plans();
    void ImportV4Questions();
    template <typename Entity> void importTable(const QString& sql, const QString& hint);

    QWidget* m_host;
    PartStyle* m_style;
    int m_skipped = 0;
};

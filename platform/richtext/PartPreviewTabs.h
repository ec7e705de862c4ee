#pragma once

#include <QByteArray>
#include <QList>
#include <QTabWidget>

class PartViewer;

// Pages of read-only part viewers, one part of one question each. Only the page the user sees
// reads its part into a document: the others are left empty until they become current, and
// then show the parts last set, never an older question's.
class PartPreviewTabs : public QTabWidget {
    Q_OBJECT
public:
    explicit PartPreviewTabs(QWidget* parent = nullptr);

    // Adds a page holding a new viewer and answers the viewer.
    PartViewer* addPartPage(const QString& caption);
    PartViewer* viewer(int page) const;

    // The parts in page order; a missing or empty one shows nothing, a damaged one shows what
    // PartViewer::showPart leaves. The pages forget what they showed before.
    void setParts(const QList<QByteArray>& parts);
    void clearParts() { setParts({}); }

private:
    void showCurrentPart();
    QByteArray part(int page) const;

    QList<PartViewer*> m_viewers;
    QList<QByteArray> m_parts;
    // Pages whose viewer shows its entry of m_parts.
    QList<bool> m_shown;
};

#include "PartPreviewTabs.h"

#include "PartViewer.h"

PartPreviewTabs::PartPreviewTabs(QWidget* parent) : QTabWidget(parent) {
    connect(this, &QTabWidget::currentChanged, this, &PartPreviewTabs::showCurrentPart);
}

PartViewer* PartPreviewTabs::addPartPage(const QString& caption) {
    auto* view = new PartViewer(this);
    m_viewers.append(view);
    m_shown.append(false);
    addTab(view, caption);
    return view;
}

PartViewer* PartPreviewTabs::viewer(int page) const {
    return m_viewers.value(page);
}

QByteArray PartPreviewTabs::part(int page) const {
    return m_parts.value(page);
}

void PartPreviewTabs::setParts(const QList<QByteArray>& parts) {
    m_parts = parts;
    for (int page = 0; page < m_viewers.size(); ++page) {
        // A hidden page is emptied rather than left with the part of the question before; an
        // empty view is not emptied again, so this costs nothing while the page stays unseen.
        m_shown[page] = false;
        if (page != currentIndex()) {
            m_viewers[page]->clearPart();
            m_shown[page] = part(page).isEmpty();
        }
    }
    showCurrentPart();
}

void PartPreviewTabs::showCurrentPart() {
    const int page = currentIndex();
    if (page < 0 || page >= m_viewers.size() || m_shown[page])
        return;
    const QByteArray blob = part(page);
    if (blob.isEmpty())
        m_viewers[page]->clearPart();
    else
        m_viewers[page]->showPart(blob);
    m_shown[page] = true;
}

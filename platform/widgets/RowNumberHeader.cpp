#include "RowNumberHeader.h"

#include <QEvent>

namespace {
// More texts than any grid shows numbers for at its ends; beyond it the sizes start again.
constexpr qsizetype kMostKept = 10000;
} // namespace

RowNumberHeader::RowNumberHeader(QWidget* parent) : CachedHeaderView(Qt::Vertical, parent) {
    // As the table's own row header.
    setSectionsClickable(true);
    setHighlightSections(true);
}

bool RowNumberHeader::isPlainText(int logicalIndex) const {
    if (isSortIndicatorShown())
        return false;
    for (int role : {int(Qt::SizeHintRole), int(Qt::FontRole), int(Qt::DecorationRole)})
        if (model()->headerData(logicalIndex, orientation(), role).isValid())
            return false;
    return true;
}

QSize RowNumberHeader::sectionSizeFromContents(int logicalIndex) const {
    if (!model() || !isPlainText(logicalIndex))
        return QHeaderView::sectionSizeFromContents(logicalIndex);
    const QString text = model()->headerData(logicalIndex, orientation(), Qt::DisplayRole).toString();
    const auto kept = m_sizes.constFind(text);
    if (kept != m_sizes.cend())
        return *kept;
    if (m_sizes.size() >= kMostKept)
        m_sizes.clear();
    const QSize size = QHeaderView::sectionSizeFromContents(logicalIndex);
    m_sizes.insert(text, size);
    return size;
}

bool RowNumberHeader::event(QEvent* event) {
    const bool remeasure =
        event->type() == QEvent::FontChange || event->type() == QEvent::StyleChange;
    if (remeasure)
        m_sizes.clear();
    const bool handled = CachedHeaderView::event(event);
    // The header's own kept size hint goes too, so the numbers are measured in the new font.
    if (remeasure && count() > 0)
        headerDataChanged(orientation(), 0, count() - 1);
    return handled;
}

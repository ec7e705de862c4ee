#pragma once

#include "CachedHeaderView.h"

#include <QHash>

// The grid's row header, which shows the record numbers. To find its width the table has up to
// two hundred of its sections measured on every reset, each a text layout; here the size of
// each number is kept, so a grid that loads again measures only numbers it has not shown with
// this font and style. Sections whose header carries more than a text, or a sort indicator, are
// measured as always. The numbers' looks are drawn once and copied.
class RowNumberHeader : public CachedHeaderView {
    Q_OBJECT
public:
    explicit RowNumberHeader(QWidget* parent = nullptr);

protected:
    QSize sectionSizeFromContents(int logicalIndex) const override;
    bool event(QEvent* event) override;

private:
    bool isPlainText(int logicalIndex) const;

    mutable QHash<QString, QSize> m_sizes;
};

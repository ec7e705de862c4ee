/*
 * Shows the thumbnails of a folder as a centred grid and reports which one the user picks. fill
 * passes the folder to the model and selects the last row; selectRow moves the selection under a
 * flag that keeps thumbnailChosen silent, so the owner must load the picture itself after a
 * selection from code.
 */
#include "ThumbnailStrip.h"

#include "ThumbnailDelegate.h"
#include "ThumbnailModel.h"

#include <QScrollBar>

ThumbnailStrip::ThumbnailStrip(QWidget* parent)
    : QListView(parent), m_model(new ThumbnailModel(ThumbnailDelegate::pictureBox(), this)) {
    setViewMode(QListView::IconMode);
    setFlow(QListView::LeftToRight);
    setWrapping(true);
    setResizeMode(QListView::Adjust);
    setMovement(QListView::Static);
    setUniformItemSizes(true);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setGridSize(kCellSize + QSize(kGap, kGap));
    setSpacing(0);
    setFrameShape(QFrame::NoFrame);
    setItemDelegate(new ThumbnailDelegate(this));
    setStyleSheet(QStringLiteral("QListView { background: black; }"));
    setModel(m_model);
    // The selection model is created by setModel, so this connection has to follow it.
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& current) {
                if (!m_selectingFromCode && current.isValid())
                    emit thumbnailChosen(current.row());
            });
}

void ThumbnailStrip::fill(const QString& folder) {
    m_model->setFolder(folder);
    // An empty folder gives row -1, whose index is invalid, and selectRow then does nothing.
    selectRow(m_model->rowCount() - 1);
}

int ThumbnailStrip::selectedRow() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? current.row() : -1;
}

void ThumbnailStrip::selectRow(int row) {
    const QModelIndex target = m_model->index(row);
    if (!target.isValid())
        return;
    m_selectingFromCode = true;
    setCurrentIndex(target);
    m_selectingFromCode = false;
    scrollTo(target);
}

void ThumbnailStrip::resizeEvent(QResizeEvent* event) {
    QListView::resizeEvent(event);
    centreColumns();
}

void ThumbnailStrip::centreColumns() {
    // As many columns as fit; what is left over is shared out on both sides.
    const int cell = gridSize().width();
    // Adding the present margins back gives the full width, so setting new margins does not change
    // the next result. With cells of 166, a width of 205 holds one column and leaves 39, split
    // into 19 and 20.
    const int width = viewport()->width() + viewportMargins().left() + viewportMargins().right();
    const int columns = qMax(1, width / cell);
    const int spare = qMax(0, width - columns * cell);
    setViewportMargins(spare / 2, 0, spare - spare / 2, 0);
}

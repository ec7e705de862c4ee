/*
 * Lists a folder's pictures and makes their thumbnails on a thread pool, keeping the results in a
 * bounded cache. A paint that misses the cache goes from data to request, which queues the row and
 * posts startMore; startMore fills the free workers with rows from nextRow, and thumbnailMade
 * stores a result and calls startMore again. Row state is touched only on the model's own thread,
 * because workers get copies and answer through queued calls, so no lock is needed. A generation
 * number tells results of the present folder from late ones.
 */
#include "ThumbnailModel.h"

#include "PictureFile.h"

#include <QDir>
#include <QImageReader>
#include <QThreadPool>

namespace {

// Runs on a worker thread. The reader reports the size before the EXIF turn, so a turned photo can
// still overflow the box: 4000 by 3000 is decoded to 141 by 106 for a 152 by 106 box, becomes 106
// by 141 when turned, and the last scaling brings it back to 106 high.
QImage makeThumbnail(const QString& path, const QSize& box) {
    QImageReader reader(path);
    reader.setAutoTransform(true);
    const QSize full = reader.size();
    // Decoding straight to the small size is what keeps a folder of photos quick.
    if (full.isValid() && (full.width() > box.width() || full.height() > box.height()))
        reader.setScaledSize(full.scaled(box, Qt::KeepAspectRatio));
    QImage image = reader.read();
    if (image.isNull())
        image = PictureFile::load(path);
    if (!image.isNull() && (image.width() > box.width() || image.height() > box.height()))
        image = image.scaled(box, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    return image;
}

} // namespace

ThumbnailModel::ThumbnailModel(const QSize& thumbnailSize, QObject* parent)
    : QAbstractListModel(parent), m_thumbnailSize(thumbnailSize), m_cache(kCacheCapacity),
      m_pool(new QThreadPool(this)) {
    // Leave a core to the window, so a folder of photos never makes it stutter.
    m_pool->setMaxThreadCount(qMax(1, QThread::idealThreadCount() - 1));
}

// Running tasks hold a pointer to the model, so queued ones are dropped and the running ones
// waited for before any member goes away.
ThumbnailModel::~ThumbnailModel() {
    ++m_generation;
    m_pool->clear();
    m_pool->waitForDone();
}

QStringList ThumbnailModel::listPictures(const QString& folder) {
    QStringList paths;
    const QFileInfoList entries = QDir(folder).entryInfoList(QDir::Files | QDir::NoDotAndDotDot,
                                                             QDir::Name | QDir::IgnoreCase);
    for (const QFileInfo& entry : entries)
        if (PictureFile::hasReadableSuffix(entry.fileName()))
            paths << entry.absoluteFilePath();
    return paths;
}

void ThumbnailModel::setFolder(const QString& folder) {
    beginResetModel();
    // Tasks already running cannot be cancelled. Their results carry the old number and are
    // dropped before they touch m_running, which is why that count can restart at zero below.
    ++m_generation;
    m_pool->clear();
    m_folder = folder;
    m_paths = listPictures(folder);
    m_states.assign(m_paths.size(), State::Waiting);
    m_everMade.assign(m_paths.size(), false);
    m_stale.assign(m_paths.size(), false);
    m_cache.clear();
    m_wanted.clear();
    m_nextInOrder = 0;
    m_running = 0;
    m_loadedCount = 0;
    endResetModel();
    startMore();
    if (m_paths.isEmpty())
        emit allThumbnailsMade();
}

void ThumbnailModel::refresh(const QString& path) {
    const int row = rowOfPath(path);
    if (row < 0)
        return;
    // The worker may have read the old file already, so its result is only marked; thumbnailMade
    // discards it and queues the row again.
    if (m_states[row] == State::Making) {
        m_stale[row] = true;
        return;
    }
    m_cache.remove(row);
    if (m_states[row] == State::Made)
        m_states[row] = State::Waiting;
    // The repaint this causes asks for the decoration again, and that request is what queues the
    // row; the folder-order pass does not go back to rows it has passed.
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DecorationRole, LoadedRole});
}

int ThumbnailModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_paths.size());
}

QVariant ThumbnailModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_paths.size())
        return {};
    const int row = index.row();
    switch (role) {
    case Qt::DisplayRole:
        return QFileInfo(m_paths[row]).fileName();
    case Qt::ToolTipRole:
    case PathRole:
        return m_paths[row];
    case LoadedRole:
        // True for an unreadable picture as well, since its empty image is cached; false again
        // once the cache has dropped the row.
        return m_states[row] == State::Made && m_cache.contains(row);
    case Qt::DecorationRole:
        if (const QImage* thumbnail = m_cache.object(row))
            return *thumbnail;
        request(row);
        return {};
    default:
        return {};
    }
}

void ThumbnailModel::request(int row) const {
    // A row made before and pushed out of the cache is made again.
    auto* self = const_cast<ThumbnailModel*>(this);
    if (m_states[row] == State::Made)
        self->m_states[row] = State::Waiting;
    // Moving to Queued keeps repeated paints from pushing the same row twice.
    if (m_states[row] == State::Waiting) {
        self->m_states[row] = State::Queued;
        m_wanted.push_back(row);
    }
    // Start from the event loop, not from inside a paint.
    if (!m_startPosted) {
        self->m_startPosted = true;
        QMetaObject::invokeMethod(self, &ThumbnailModel::startMore, Qt::QueuedConnection);
    }
}

// Takes the row asked for last first, as it is the likeliest to be still in sight. In a folder of
// 2500 pictures the second loop stops after row 999; later rows are made when the view asks for
// them.
int ThumbnailModel::nextRow() {
    while (!m_wanted.empty()) {
        const int row = m_wanted.back();
        m_wanted.pop_back();
        if (m_states[row] == State::Queued)
            return row;
    }
    // Folder order, as long as what is made still fits the cache.
    while (m_nextInOrder < int(m_states.size()) && m_nextInOrder < kCacheCapacity) {
        const int row = m_nextInOrder++;
        if (m_states[row] == State::Waiting)
            return row;
    }
    return -1;
}

void ThumbnailModel::startMore() {
    m_startPosted = false;
    while (m_running < m_pool->maxThreadCount()) {
        const int row = nextRow();
        if (row < 0)
            return;
        m_states[row] = State::Making;
        ++m_running;
        const int generation = m_generation;
        const QString path = m_paths[row];
        const QSize box = m_thumbnailSize;
        // The model outlives every task (its destructor waits for them); a result that arrives
        // after a new folder was set is dropped by its generation.
        m_pool->start([this, generation, row, path, box] {
            const QImage thumbnail = makeThumbnail(path, box);
            QMetaObject::invokeMethod(
                this,
                [this, generation, row, thumbnail] { thumbnailMade(generation, row, thumbnail); },
                Qt::QueuedConnection);
        });
    }
}

void ThumbnailModel::thumbnailMade(int generation, int row, const QImage& thumbnail) {
    if (generation != m_generation)
        return;
    --m_running;
    // The row goes back through the queue without counting as made, so m_loadedCount rises only
    // when a current thumbnail arrives.
    if (m_stale[row]) {
        m_stale[row] = false;
        m_states[row] = State::Waiting;
        request(row);
        startMore();
        return;
    }
    m_states[row] = State::Made;
    const bool firstTime = !m_everMade[row];
    m_everMade[row] = true;
    // A picture that cannot be read keeps the loading icon; an empty image marks it made.
    m_cache.insert(row, new QImage(thumbnail));
    // A thumbnail made again after eviction or refresh does not raise the count, so the signal is
    // not repeated for the same folder.
    if (firstTime && ++m_loadedCount == m_paths.size())
        emit allThumbnailsMade();
    const QModelIndex changed = index(row);
    emit dataChanged(changed, changed, {Qt::DecorationRole, LoadedRole});
    startMore();
}

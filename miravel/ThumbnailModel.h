#pragma once

#include <QAbstractListModel>
#include <QCache>
#include <QImage>
#include <QSize>
#include <QStringList>

#include <vector>

class QThreadPool;

// The pictures of one folder, with their reduced thumbnails made on worker threads. Rows the
// view asks for are made first; the rest follow in folder order while the cache has room, so
// neither the view nor the user ever waits for a thumbnail.
class ThumbnailModel : public QAbstractListModel {
    Q_OBJECT
public:
    static constexpr int kCacheCapacity = 1000;
    enum Roles { PathRole = Qt::UserRole + 1, LoadedRole };

    explicit ThumbnailModel(const QSize& thumbnailSize, QObject* parent = nullptr);
    ~ThumbnailModel() override;

    // Every readable picture of `folder` (no sub-folders, no hidden files), in name order.
    static QStringList listPictures(const QString& folder);

    // Replaces the rows by the pictures of `folder`.
    void setFolder(const QString& folder);
    QString folder() const { return m_folder; }
    QString pathAt(int row) const { return m_paths.value(row); }
    int rowOfPath(const QString& path) const { return m_paths.indexOf(path); }
    int loadedCount() const { return m_loadedCount; }
    // The file of `path` was rewritten: its thumbnail is made again.
    void refresh(const QString& path);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;

signals:
    // Every row of the folder has had its thumbnail made (or failed) once.
    void allThumbnailsMade();

private:
    enum class State : unsigned char { Waiting, Queued, Making, Made };
    void request(int row) const;
    void startMore();
    int nextRow();
    void thumbnailMade(int generation, int row, const QImage& thumbnail);

    QSize m_thumbnailSize;
    QString m_folder;
    QStringList m_paths;
    std::vector<State> m_states;
    std::vector<bool> m_everMade;
    // Rows whose file changed while their thumbnail was being made from the old one.
    std::vector<bool> m_stale;
    mutable QCache<int, QImage> m_cache;
    // Rows the view asked for, newest last; served before the folder order.
    mutable std::vector<int> m_wanted;
    int m_nextInOrder = 0;
    int m_running = 0;
    int m_loadedCount = 0;
    int m_generation = 0;
    mutable bool m_startPosted = false;
    QThreadPool* m_pool;
};

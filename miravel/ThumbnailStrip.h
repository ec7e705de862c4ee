#pragma once

#include <QListView>

class ThumbnailModel;

// The folder thumbnail strip: cells of 158 × 130 with the file name below the picture, as many
// columns as fit (a single one centred), on black.
class ThumbnailStrip : public QListView {
    Q_OBJECT
public:
    static constexpr QSize kCellSize{158, 130};
    static constexpr int kGap = 8;

    explicit ThumbnailStrip(QWidget* parent = nullptr);

    ThumbnailModel* thumbnails() const { return m_model; }
    // Fills the strip from `folder`; the last thumbnail ends up selected.
    void fill(const QString& folder);
    int selectedRow() const;
    // Selects a row from code: no thumbnailChosen.
    void selectRow(int row);

signals:
    // The user picked a thumbnail by mouse or keys.
    void thumbnailChosen(int row);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    void centreColumns();

    ThumbnailModel* m_model;
    bool m_selectingFromCode = false;
};

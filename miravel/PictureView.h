#pragma once

#include <QAbstractScrollArea>
#include <QImage>
#include <QPoint>

// The picture view: one picture on black, zoomed by the wheel around the view's centre and
// scrolled by dragging with the hand cursor.
class PictureView : public QAbstractScrollArea {
    Q_OBJECT
public:
    static constexpr int kMinZoomPercent = 1;
    static constexpr int kMaxZoomPercent = 5000;

    explicit PictureView(QWidget* parent = nullptr);

    // Shows `picture` at the present zoom.
    void setPicture(const QImage& picture);
    void clear();
    // Empties the view and says `text` in it instead (a file that cannot be shown).
    void showMessage(const QString& text);
    QString message() const { return m_message; }
    bool isEmpty() const { return m_picture.isNull(); }
    const QImage& picture() const { return m_picture; }

    // Zooms so the whole picture fits the view, keeping its aspect (small pictures grow too).
    void fitToView();
    double zoom() const { return m_zoom; }
    void setZoom(double zoom);
    int zoomPercent() const { return qRound(m_zoom * 100); }

signals:
    void zoomChanged(int percent);
    // After each paint of a picture (not of the empty view).
    void picturePainted();

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    QSize zoomedSize() const;
    void updateScrollBars();
    void applyZoom(double zoom);
    const QImage& reducedPicture();

    QImage m_picture;
    QString m_message;
    double m_zoom = 1.0;
    // A smoothed copy at the present zoom when the picture is shown smaller than it is.
    QImage m_reduced;
    double m_reducedZoom = 0;
    // A fitted picture stays fitted when the view changes size, until the user zooms.
    bool m_keepFitted = false;
    QPoint m_dragStart;
    bool m_dragging = false;
};

#pragma once

#include <QFrame>
#include <QTimer>

class QLabel;
class QToolButton;

// A side panel that stays collapsed to a tab at the left edge and slides out over its
// neighbour while the mouse is over it. The tab is the widget that goes into a layout; the
// panel itself floats above the widgets beside the tab.
class AutoHidePanel : public QFrame {
    Q_OBJECT
public:
    AutoHidePanel(const QString& caption, int panelWidth, QWidget* parent);

    void setContent(QWidget* content);
    QWidget* panel() const { return m_panel; }
    bool isOut() const;

public slots:
    void slideOut();
    void slideIn();

protected:
    void enterEvent(QEnterEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void moveEvent(QMoveEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void placePanel();

    QFrame* m_panel;
    QWidget* m_content = nullptr;
    QTimer m_leaveTimer;
    int m_panelWidth;
};

#pragma once

#include <QTabBar>

// Tabs down the left side of a page with their captions written level, as Chinese captions
// read best, each tab of a fixed height.
class SideTabBar : public QTabBar {
    Q_OBJECT
public:
    explicit SideTabBar(int tabHeight, QWidget* parent = nullptr);

protected:
    QSize tabSizeHint(int index) const override;
    void paintEvent(QPaintEvent* event) override;

private:
    int m_tabHeight;
};

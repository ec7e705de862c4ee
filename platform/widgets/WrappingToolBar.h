#pragma once

#include <QWidget>

class FlowLayout;
class QAction;
class QToolButton;

// A toolbar that takes the whole width of its row and wraps its buttons onto further lines
// instead of hiding them behind an overflow button. It has no customization menu.
class WrappingToolBar : public QWidget {
    Q_OBJECT
public:
    explicit WrappingToolBar(const QString& title, QWidget* parent = nullptr);

    QToolButton* addToolAction(QAction* action);
    void addToolWidget(QWidget* widget);
    int lineCount() const;

private:
    FlowLayout* m_flow;
};

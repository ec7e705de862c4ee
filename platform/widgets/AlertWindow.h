#pragma once

#include <QWidget>

class QLabel;

// A non-modal notice in the corner of the screen, titled "警告" or "提示", that closes itself
// after a while (or on a click) and never takes the focus from the user's work.
class AlertWindow : public QWidget {
    Q_OBJECT
public:
    enum class Kind { Warning, Notice };

    AlertWindow(Kind kind, const QString& text, int timeoutMs = defaultTimeoutMs,
                QWidget* parent = nullptr);

    // Creates, places and shows a notice; it deletes itself when it closes (or goes with the
    // modal window it was shown over).
    static AlertWindow* popup(Kind kind, const QString& text, int timeoutMs = defaultTimeoutMs);

    QString title() const;
    QString text() const;

    static constexpr int defaultTimeoutMs = 6000;

protected:
    void mousePressEvent(QMouseEvent* event) override;

private:
    void placeInCorner();

    QLabel* m_title;
    QLabel* m_text;
};

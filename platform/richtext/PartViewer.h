#pragma once

#include <QPointer>
#include <QTextEdit>

// A read-only view of one part document, for previews.
class PartViewer : public QTextEdit {
    Q_OBJECT
public:
    explicit PartViewer(QWidget* parent = nullptr);

    // Shows the document; a damaged one leaves the view empty and gives false with the reason.
    bool showPart(const QByteArray& blob, QString* error = nullptr);
    // Shows nothing. A view that shows nothing since it was last emptied is left as it is: a
    // preview empties most of its views on every question it shows.
    void clearPart();

private:
    // The document clearPart emptied, while nothing has changed its content since.
    QPointer<QTextDocument> m_blank;
};

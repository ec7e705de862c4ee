#pragma once

#include <QTextEdit>

// A read-only view of one part document, for previews.
class PartViewer : public QTextEdit {
    Q_OBJECT
public:
    explicit PartViewer(QWidget* parent = nullptr);

    // Shows the document; a damaged one leaves the view empty and gives false with the reason.
    bool showPart(const QByteArray& blob, QString* error = nullptr);
};

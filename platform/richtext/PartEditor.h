#pragma once

#include <QPointer>
#include <QTextEdit>

class PartStyle;

// The editor of one question part, on QTextEdit.
class PartEditor : public QTextEdit {
    Q_OBJECT
public:
    explicit PartEditor(QWidget* parent = nullptr);

    // The host's style object, shared by all editors of the host (not owned).
    void setPartStyle(PartStyle* style);
    PartStyle* partStyle() const { return style_; }

private:
    QPointer<PartStyle> style_;
};

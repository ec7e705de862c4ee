#pragma once

#include <QDialog>

// A small modal tool window that opens centred on the main window (on the screen when there is
// no main window yet, as in tests and pick routines called before it exists).
class CenteredToolDialog : public QDialog {
    Q_OBJECT
public:
    explicit CenteredToolDialog(QWidget* AOwner = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool m_placed = false;
};

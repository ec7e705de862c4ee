#pragma once

#include <QWidget>

class QFrame;
class QLabel;
class QProgressBar;

// The notebook's one progress window. Long loops show it, call init with their hint and the
// number of steps, StepIt once per step and hide it at the end; every call lets pending events
// run, so the notebook stays responsive meanwhile. Closing it only hides it.
class TfrmPublic_Progress : public QWidget {
    Q_OBJECT
public:
    explicit TfrmPublic_Progress(QWidget* mainWindow = nullptr);

    void init(const QString& h, double max);
    void StepIt();
    void setPHint(const QString& h); // the write-only pHint

    QFrame* bvl1;
    QLabel* lblHint;
    QProgressBar* pBarMain;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void FormCreate();
    void centreOnMainWindow();
};

// Created by the main routine after the main window, destroyed with the application.
extern TfrmPublic_Progress* frmPublic_Progress;

// Shows the progress window for the length of a scope and hides it however the scope ends,
// also by an exception.
class ProgressShown {
public:
    explicit ProgressShown(TfrmPublic_Progress* window = frmPublic_Progress);
    ~ProgressShown();
    ProgressShown(const ProgressShown&) = delete;
    ProgressShown& operator=(const ProgressShown&) = delete;

    TfrmPublic_Progress* operator->() const { return m_window; }

private:
    TfrmPublic_Progress* m_window;
};

/*
 * Keeps the user informed during long loops through a small frameless window with a hint and a
 * progress bar. init sets the hint and the number of steps, StepIt moves the bar on by one, and
 * ProgressShown ties showing and hiding to a scope. Since init, StepIt and setPHint process
 * pending events before they change anything, other slots can run in the middle of the caller's
 * loop.
 */
#include "uPublic_Progress.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QScreen>
#include <QVBoxLayout>
#include <cmath>
#include <limits>

TfrmPublic_Progress* frmPublic_Progress = nullptr;

namespace {
void processPendingEvents() {
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}

// A total that is zero, negative or not finite gives 0, and a fraction is rounded, so 2.5 gives 3
// steps. Qt draws a bar whose range is 0 to 0 as a busy indicator.
int stepCount(double max) {
    if (!std::isfinite(max) || max <= 0)
        return 0;
    if (max >= std::numeric_limits<int>::max())
        return std::numeric_limits<int>::max();
    return int(std::lround(max));
}
} // namespace

TfrmPublic_Progress::TfrmPublic_Progress(QWidget* mainWindow)
    : QWidget(mainWindow, Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint),
      bvl1(new QFrame(this)), lblHint(new QLabel(bvl1)), pBarMain(new QProgressBar(bvl1)) {
    FormCreate();
}

void TfrmPublic_Progress::FormCreate() {
    setObjectName(QStringLiteral("frmPublic_Progress"));
    resize(420, 86);
    bvl1->setFrameShape(QFrame::Panel);
    bvl1->setFrameShadow(QFrame::Raised);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(bvl1);
    auto* inner = new QVBoxLayout(bvl1);
    inner->setContentsMargins(14, 10, 14, 12);
    inner->addWidget(lblHint, 0, Qt::AlignLeft | Qt::AlignTop);
    inner->addWidget(pBarMain);
    pBarMain->setRange(0, 0);
    pBarMain->setValue(0);
    pBarMain->setTextVisible(true);
}

void TfrmPublic_Progress::init(const QString& h, double max) {
    processPendingEvents();
    setPHint(h);
    pBarMain->setRange(0, stepCount(max));
    pBarMain->setValue(0);
    pBarMain->repaint();
    repaint();
}

void TfrmPublic_Progress::StepIt() {
    processPendingEvents();
    // A busy bar has maximum 0, and steps past the total stop at the maximum, so in both cases the
    // value stays put.
    if (pBarMain->value() < pBarMain->maximum())
        pBarMain->setValue(pBarMain->value() + 1);
    repaint();
}

void TfrmPublic_Progress::setPHint(const QString& h) {
    processPendingEvents();
    lblHint->setText(h);
    repaint();
}

void TfrmPublic_Progress::showEvent(QShowEvent* event) {
    centreOnMainWindow();
    QWidget::showEvent(event);
}

void TfrmPublic_Progress::centreOnMainWindow() {
    QRect area;
    if (parentWidget() && parentWidget()->isVisible())
        area = parentWidget()->frameGeometry();
    else if (const QScreen* s = QGuiApplication::primaryScreen())
        area = s->availableGeometry();
    // For a 1000x800 area at the origin the centre is 499,399 and that of the 420x86 window is
    // 209,42, so it moves to 290,357.
    if (area.isValid())
        move(area.center() - rect().center());
}

void TfrmPublic_Progress::closeEvent(QCloseEvent* event) {
    // The one instance must stay usable: closing it (Alt+F4 too) only hides it.
    event->ignore();
    hide();
}

// With a null window the scope shows and hides nothing, and operator-> returns null as well.
ProgressShown::ProgressShown(TfrmPublic_Progress* window) : m_window(window) {
    if (m_window)
        m_window->show();
}

ProgressShown::~ProgressShown() {
    if (m_window)
        m_window->hide();
}

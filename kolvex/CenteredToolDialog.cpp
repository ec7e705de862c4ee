/*
 * Centres the dialog on its first show only; later shows skip the step.
 */
#include "CenteredToolDialog.h"

#include "uVarnokMain.h"

#include <QGuiApplication>
#include <QScreen>

CenteredToolDialog::CenteredToolDialog(QWidget* AOwner) : QDialog(AOwner, Qt::Tool) {}

void CenteredToolDialog::showEvent(QShowEvent* event) {
    if (!m_placed) {
        m_placed = true;
        QRect area;
        if (frmVarnokMain && frmVarnokMain->isVisible())
            area = frmVarnokMain->frameGeometry();
        else if (const QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
        if (area.isValid())
            move(area.center() - rect().center());
    }
    QDialog::showEvent(event);
}

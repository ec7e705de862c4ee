/*
 * Asks for one line of text in a fixed-size dialog laid out by hand. MyInputBox hands the question
 * to the message service, while showMyInputBox builds the dialog, runs it and turns its outcome
 * into a string. Enter and Esc pass through an event filter that clicks the same buttons as the
 * mouse, so both routes end in accept or reject.
 */
#include "uMyInputBox.h"

#include "MessageService.h"

#include <QFrame>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>

TfrmMyInputBox::TfrmMyInputBox(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      lblHint(new QLabel(this)), txtEdtContent(new QLineEdit(this)), bvlLine(new QFrame(this)),
      btnOK(new QPushButton(QStringLiteral("确定"), this)),
      btnCancel(new QPushButton(QStringLiteral("取消"), this)) {
    setWindowTitle(QStringLiteral("输入窗"));
    setFixedSize(430, 113);
    lblHint->setObjectName(QStringLiteral("lblHint"));
    txtEdtContent->setObjectName(QStringLiteral("txtEdtContent"));
    bvlLine->setObjectName(QStringLiteral("bvlLine"));
    btnOK->setObjectName(QStringLiteral("btnOK"));
    btnCancel->setObjectName(QStringLiteral("btnCancel"));

    lblHint->setGeometry(16, 10, 398, 20);
    txtEdtContent->setGeometry(16, 32, 398, 26);
    bvlLine->setFrameShape(QFrame::HLine);
    bvlLine->setFrameShadow(QFrame::Sunken);
    bvlLine->setGeometry(16, 66, 398, 4);
    btnOK->setGeometry(248, 78, 80, 28);
    btnCancel->setGeometry(334, 78, 80, 28);
    // Push buttons in a QDialog are auto-default unless told otherwise. With this off, Enter is
    // left to the event filter, which confirms even when btnCancel has the focus.
    btnOK->setAutoDefault(false);
    btnCancel->setAutoDefault(false);

    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
    for (QWidget* w : {static_cast<QWidget*>(this), static_cast<QWidget*>(lblHint),
                       static_cast<QWidget*>(txtEdtContent), static_cast<QWidget*>(btnOK),
                       static_cast<QWidget*>(btnCancel)})
        w->installEventFilter(this);
}

bool TfrmMyInputBox::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress) {
        const int key = static_cast<QKeyEvent*>(event)->key();
        // Key_Return is the main key, Key_Enter the keypad's. Returning true keeps the text box
        // and QDialog from handling the same press again.
        if (key == Qt::Key_Return || key == Qt::Key_Enter) {
            btnOK->click();
            return true;
        }
        if (key == Qt::Key_Escape) {
            btnCancel->click();
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmMyInputBox::showEvent(QShowEvent* event) {
    QDialog::showEvent(event);
    // With an available area of 1920 x 1040 at the origin, its centre is (959, 519) and the
    // dialog's is (214, 56), so the dialog moves to (745, 463). This replaces a position set
    // before the show.
    if (const QScreen* screen = QGuiApplication::primaryScreen())
        move(screen->availableGeometry().center() - rect().center());
    txtEdtContent->setFocus();
}

QString showMyInputBox(const QString& ACaption, const QString& AHint, const QString& ADefault) {
    TfrmMyInputBox box;
    box.setWindowTitle(ACaption);
    box.lblHint->setText(AHint);
    box.txtEdtContent->setText(ADefault);
    box.txtEdtContent->selectAll();
    // The title bar's close button counts as a cancel too.
    if (box.exec() != QDialog::Accepted)
        return {};
    return trimBlanksAndControls(box.txtEdtContent->text());
}

QString MyInputBox(const QString& ACaption, const QString& AHint, const QString& ADefault) {
    return MessageService::instance().inputText(ACaption, AHint, ADefault);
}

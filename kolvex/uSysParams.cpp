/*
 * Edits five settings lists through one shared memo. m_shownTab tells which setting the memo's
 * text belongs to: loadTab sets it and fills the memo, and storeTab has to run before another tab
 * is loaded. Names and captions are matched by position, so both lists must keep the same order.
 * After the dialog, editSystemParams has the data module refresh its constants.
 */
#include "uSysParams.h"

#include "CommaText.h"
#include "DatabaseError.h"
#include "SideTabBar.h"
#include "uDmMain.h"
#include "uIniOptions.h"
#include "uWinPublic.h"

#include <QFrame>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QTabBar>
#include <QVBoxLayout>

using dataset::DatabaseError;

// An index outside 0 to 4 opens the first tab: 5 or -1 both become 0.
TfrmSysParams::TfrmSysParams(QWidget* AOwner, int aIndex)
    : QDialog(AOwner, Qt::Tool), tabCtrlParams(new SideTabBar(32, this)),
      mmoParams(new QPlainTextEdit(this)), btnCancel(new QPushButton(QStringLiteral("关闭"), this)),
      tabIndex(aIndex >= 0 && aIndex < 5 ? aIndex : 0) {
    FormCreate();
}

QStringList TfrmSysParams::propertyNames() {
    return {QStringLiteral("ConstNianJi"), QStringLiteral("ConstXueQi"),
            QStringLiteral("ConstTiXing"), QStringLiteral("ConstXueKe"),
            QStringLiteral("constChuCuoYY")};
}

QStringList TfrmSysParams::tabCaptions() {
    return {QStringLiteral("年级"), QStringLiteral("学期"), QStringLiteral("题型"),
            QStringLiteral("学科"), QStringLiteral("错因")};
}

// "a\nb\n" splits into "a", "b" and an empty piece, which is dropped. "a\n\n" loses one of its two
// empty pieces and so keeps one empty item.
QString TfrmSysParams::linesToSetting(const QString& memoText) {
    if (memoText.isEmpty())
        return {};
    QStringList lines = memoText.split(QLatin1Char('\n'));
    if (lines.last().isEmpty())
        lines.removeLast();
    return CommaText::join(lines);
}

QString TfrmSysParams::settingToLines(const QString& setting) {
    return CommaText::split(setting).join(QLatin1Char('\n'));
}

void TfrmSysParams::FormCreate() {
    setWindowTitle(QStringLiteral("系统参数设置"));
    mmoParams->clear();
    mmoParams->setLineWrapMode(QPlainTextEdit::NoWrap);

    auto* tabs = new QVBoxLayout;
    tabs->addWidget(tabCtrlParams);
    tabs->addStretch();
    auto* page = new QHBoxLayout;
    page->setSpacing(0);
    page->addLayout(tabs);
    page->addWidget(mmoParams, 1);
    auto* line = new QFrame(this);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnCancel);
    auto* layout = new QVBoxLayout(this);
    layout->addLayout(page, 1);
    layout->addWidget(line);
    layout->addLayout(buttons);
    resize(589, 380);
    btnCancel->setAutoDefault(false);
    connect(btnCancel, &QPushButton::clicked, this, &TfrmSysParams::btnCancelClick);
}

void TfrmSysParams::showEvent(QShowEvent* event) {
    {
        // Removing and adding tabs changes the current index. On a repeated show the handler is
        // already connected and would store and reload the memo for each of these changes, so
        // signals stay blocked during the rebuild.
        const QSignalBlocker block(tabCtrlParams);
        while (tabCtrlParams->count() > 0)
            tabCtrlParams->removeTab(0);
        for (const QString& caption : tabCaptions())
            tabCtrlParams->addTab(caption);
        tabCtrlParams->setCurrentIndex(tabIndex);
        loadTab(tabIndex);
    }
    // A dialog can be shown more than once. The unique connection keeps one tab change from being
    // handled twice.
    connect(tabCtrlParams, &QTabBar::currentChanged, this, &TfrmSysParams::tabCtrlParamsChange,
            Qt::UniqueConnection);
    if (const QScreen* s = QGuiApplication::primaryScreen())
        move(s->availableGeometry().center() - rect().center());
    QDialog::showEvent(event);
}

void TfrmSysParams::tabCtrlParamsChange(int index) {
    // The tab being left keeps what was typed on it before the new one is shown.
    storeTab(m_shownTab);
    loadTab(index);
}

void TfrmSysParams::btnCancelClick() {
    storeTab(m_shownTab);
    accept();
}

void TfrmSysParams::storeTab(int index) {
    // Before the first load m_shownTab is -1, so nothing is stored.
    if (index < 0 || index >= propertyNames().size() || !IniOptions)
        return;
    IniOptions->SetTextSetting(propertyNames().at(index), linesToSetting(mmoParams->toPlainText()));
}

void TfrmSysParams::loadTab(int index) {
    m_shownTab = index;
    // A negative index or absent settings object gives an empty memo.
    const QString setting = IniOptions && index >= 0
                                ? IniOptions->GetTextSetting(propertyNames().value(index))
                                : QString();
    mmoParams->setPlainText(settingToLines(setting));
}

void editSystemParams(QWidget* owner, int aIndex) {
    {
        TfrmSysParams dialog(owner, aIndex);
        dialog.exec();
    }
    if (!dmMain)
        return;
    try {
        // Runs however the dialog was closed, because tabs left before Esc have already been
        // stored.
        dmMain->InitConst();
    } catch (const DatabaseError& error) {
        ShowError(error.message());
    }
}

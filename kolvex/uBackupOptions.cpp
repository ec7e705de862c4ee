/*
 * Lays out the backup options, fills them from the global settings and writes each later change
 * straight back. The constructor creates the widgets and calls FormCreate last, which loads the
 * values before it connects the change handlers. The settings object must therefore exist before
 * the dialog does. Accepting or rejecting only tells the caller whether to go on.
 */
#include "uBackupOptions.h"

#include "MessageService.h"
#include "uIniOptions.h"

#include <QCheckBox>
#include <QDir>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSpinBox>
#include <QVBoxLayout>

TfrmBackupOptions::TfrmBackupOptions(QWidget* AOwner)
    : QDialog(AOwner, Qt::Tool | Qt::WindowTitleHint | Qt::WindowCloseButtonHint) {
    setObjectName(QStringLiteral("frmBackupOptions"));
    setWindowTitle(QStringLiteral("数据备份选项"));
    setModal(true);

    auto* layout = new QVBoxLayout(this);
    layout->addWidget(new QLabel(QStringLiteral("数据备份目录"), this));
    mmoDir = new QPlainTextEdit(this);
    mmoDir->setObjectName(QStringLiteral("mmoDir"));
    // Read-only, so the folder changes only through the directory dialog behind the button.
    mmoDir->setReadOnly(true);
    mmoDir->setFixedHeight(64);
    layout->addWidget(mmoDir);
    btnDestDir = new QPushButton(QStringLiteral("指定备份文件保存目录"), this);
    btnDestDir->setObjectName(QStringLiteral("btnDestDir"));
    layout->addWidget(btnDestDir, 0, Qt::AlignLeft);

    auto* schedule = new QHBoxLayout;
    chkAutoBackup = new QCheckBox(QStringLiteral("自动备份"), this);
    chkAutoBackup->setObjectName(QStringLiteral("chkAutoBackup"));
    schedule->addWidget(chkAutoBackup);
    schedule->addSpacing(16);
    schedule->addWidget(new QLabel(QStringLiteral("每"), this));
    spinEdtDaysCount = new QSpinBox(this);
    spinEdtDaysCount->setObjectName(QStringLiteral("spinEdtDaysCount"));
    spinEdtDaysCount->setRange(0, 36500);
    schedule->addWidget(spinEdtDaysCount);
    schedule->addWidget(new QLabel(QStringLiteral("天备份一次"), this));
    schedule->addStretch();
    layout->addLayout(schedule);

    auto* buttons = new QHBoxLayout;
    buttons->addStretch();
    btnOK = new QPushButton(QStringLiteral("确定"), this);
    btnOK->setObjectName(QStringLiteral("btnOK"));
    // Enter in the dialog triggers this button.
    btnOK->setDefault(true);
    btnCancel = new QPushButton(QStringLiteral("取消"), this);
    btnCancel->setObjectName(QStringLiteral("btnCancel"));
    buttons->addWidget(btnOK);
    buttons->addWidget(btnCancel);
    layout->addLayout(buttons);
    resize(420, sizeHint().height());

    // Must stay last, since it fills and connects the widgets created above.
    FormCreate();
}

void TfrmBackupOptions::FormCreate() {
    // Runs before the connections are made, so loading the values does not fire the handlers that
    // write settings.
    InitLayout();
    connect(btnDestDir, &QPushButton::clicked, this, &TfrmBackupOptions::btnDestDirClick);
    connect(chkAutoBackup, &QCheckBox::toggled, this,
            &TfrmBackupOptions::chkAutoBackupPropertiesEditValueChanged);
    connect(spinEdtDaysCount, &QSpinBox::valueChanged, this,
            &TfrmBackupOptions::spinEdtDaysCountPropertiesEditValueChanged);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    connect(btnCancel, &QPushButton::clicked, this, &QDialog::reject);
}

void TfrmBackupOptions::InitLayout() {
    chkAutoBackup->setChecked(IniOptions->BackupAutoBackup);
    mmoDir->setPlainText(QDir::toNativeSeparators(IniOptions->BackupDestDir));
    // The spin box clamps to its range: a stored 40000 shows as 36500, while the setting keeps
    // 40000 until the user changes the number.
    spinEdtDaysCount->setValue(IniOptions->BackupDaysOnce);
    // Set by hand because the toggled signal is not connected yet at this point.
    spinEdtDaysCount->setEnabled(chkAutoBackup->isChecked());
}

void TfrmBackupOptions::btnDestDirClick() {
    const QString folder = MessageService::instance().getExistingDirectory(
        QStringLiteral("请选择文件存放目录"), IniOptions->BackupDestDir);
    // An empty result means that no folder was chosen, and the old one stays.
    if (folder.isEmpty())
        return;
    // The setting takes the path as the dialog returned it; native separators are for display
    // only.
    IniOptions->BackupDestDir = folder;
    mmoDir->setPlainText(QDir::toNativeSeparators(folder));
}

void TfrmBackupOptions::chkAutoBackupPropertiesEditValueChanged() {
    IniOptions->BackupAutoBackup = chkAutoBackup->isChecked();
    // Switching automatic backup off only locks the day count; its value stays in the box and in
    // the settings.
    spinEdtDaysCount->setEnabled(chkAutoBackup->isChecked());
}

void TfrmBackupOptions::spinEdtDaysCountPropertiesEditValueChanged() {
    IniOptions->BackupDaysOnce = spinEdtDaysCount->value();
}

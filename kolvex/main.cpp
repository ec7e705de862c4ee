// The notebook's entry: the order in which its long-lived objects come to life and go away.
//
//   start-up: settings object (nothing loaded) -> Chinese texts -> single-instance check
//   main routine: short-date check (may restart once) -> data module -> main window ->
//                 progress window -> message loop
//   shut-down: the reverse; the settings object goes last, after the data module wrote it.
//
// Every object is built here in that order and owned by main(), never by a global constructor,
// so the order is the one written and not the linker's.

#include "UDevExpressToChinese.h"
#include "MessageService.h"
#include "ProgramFolder.h"
#include "ShortDateFormat.h"
#include "TerminationSignal.h"
#include "uDmMain.h"
#include "uIniOptions.h"
#include "uMyInputBox.h"
#include "uPublic_Progress.h"
#include "uSingleInstance.h"
#include "uVarnokMain.h"

#include <QApplication>

#include <memory>

namespace {

const QString instanceName = QStringLiteral("I am the Varnok_SV5!");

// The global settings object for the whole run; it outlives everything that writes it.
class SettingsLifetime {
public:
    SettingsLifetime() : m_options(std::make_unique<TIniOptions>()) { IniOptions = m_options.get(); }
    ~SettingsLifetime() { IniOptions = nullptr; }

private:
    std::unique_ptr<TIniOptions> m_options;
};

// KX_APP_DIR runs the notebook against another program folder (tests, a second data set).
void useProgramFolderOverride() {
    const QString folder = qEnvironmentVariable("KX_APP_DIR");
    if (!folder.isEmpty())
        ProgramFolder::overridePath(folder);
}

// The data module: it loads the settings file and opens the store when created, and writes the
// settings file when destroyed.
class DataModuleLifetime {
public:
    DataModuleLifetime() : m_module(std::make_unique<TdmMain>()) {
        dmMain = m_module.get();
        dmMain->DataModuleCreate();
    }
    ~DataModuleLifetime() {
        m_module.reset();
        dmMain = nullptr;
    }

private:
    std::unique_ptr<TdmMain> m_module;
};

} // namespace

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Kolvex"));
    useProgramFolderOverride();
    // Message boxes, file dialogs and the notebook's own input dialog.
    WidgetMessageService messages(showMyInputBox);
    MessageServiceInstallation installedMessages(messages);
    // A termination request ends the message loop as a close would, without asking: the destroy
    // steps still run and the settings are still written.
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::terminationRequested, &app,
                     [] { QApplication::exit(0); });

    // Start-up, before the main routine.
    SettingsLifetime settings;
    ReplaceResourceStrings();
    SingleInstance guard(instanceName);
    if (!guard.claim())
        return 0; // the running notebook was told; this start touches no file

    // Main routine.
    if (checkShortDateFormat() == DateFormatCheck::Restart) {
        SetSysShortDateFormat(programDateFormat());
        guard.release();
        startRestartedCopy(QApplication::applicationFilePath());
        return 0;
    }

    // The long-lived objects, in this order, destroyed in the reverse order:
    //   1. the data module dmMain (it loads the settings file, and writes it when destroyed);
    //   2. the main window frmVarnokMain, registered with the guard (guard.setMainWindow) so
    //      that a later start brings it to the front;
    //   3. the shared progress window frmPublic_Progress.
    // Then the message loop runs until the main window is closed (QApplication::exec()).
    DataModuleLifetime dataModule;
    int result = 0;
    {
        TfrmVarnokMain mainWindow;
        frmVarnokMain = &mainWindow;
        guard.setMainWindow(&mainWindow);
        TfrmPublic_Progress progress(&mainWindow);
        frmPublic_Progress = &progress;
        mainWindow.show();
        result = app.exec();
        // Reverse order: the progress window (declared last) goes first, then the main window,
        // whose destroy steps change settings that the data module writes after it.
        frmPublic_Progress = nullptr;
    }
    return result;
}

// The upload server's entry. Start-up: settings object (nothing loaded) -> Chinese texts (the
// folder dialog and the tray menu speak Chinese on any desktop) -> single-instance check
// -> data module (loads conf_upload.ini, starts the server) -> main window -> message loop.
// Shut-down in the reverse order; the data module writes conf_upload.ini as it goes.

#include "ProgramFolder.h"
#include "TerminationSignal.h"
#include "UDevExpressToChinese.h"
#include "uDmUpload.h"
#include "uIniOptions.h"
#include "uSingleInstance.h"
#include "uTundrelMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("Tundrel"));
    // The window is hidden to the tray, not closed; only "退出程序" or "close" end the program
    // (and, without a tray, closing the window).
    QApplication::setQuitOnLastWindowClosed(false);
    // A termination request ends the message loop, so the data module still writes the
    // settings file on its way out.
    TerminationSignal termination;
    QObject::connect(&termination, &TerminationSignal::terminationRequested, &app,
                     [] { QApplication::exit(0); });
    // KX_APP_DIR runs the programs against another program folder (tests, a second data set).
    if (const QString folder = qEnvironmentVariable("KX_APP_DIR"); !folder.isEmpty())
        ProgramFolder::overridePath(folder);

    IniOptions = new TIniOptions;
    ReplaceResourceStrings();
    int result = 0;
    {
        SingleInstance instance(QStringLiteral("I am the RestSvr_Quorvan!"));
        if (instance.claim()) {
            dmUpload = new TdmUpload;
            frmTundrelMain = new TfrmTundrelMain;
            frmTundrelMain->attachSingleInstance(instance);
            frmTundrelMain->showAtStart();
            result = app.exec();
            delete frmTundrelMain;
            frmTundrelMain = nullptr;
            delete dmUpload;
            dmUpload = nullptr;
        }
    }
    delete IniOptions;
    IniOptions = nullptr;
    return result;
}

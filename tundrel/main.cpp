#include "uDmUpload.h"
#include "uIniOptions.h"
#include "uTundrelMain.h"

#include <QApplication>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // The window is hidden to the tray, not closed; only "退出程序" or "close" end the program.
    QApplication::setQuitOnLastWindowClosed(false);
    IniOptions = new TIniOptions;
    dmUpload = new TdmUpload;
    frmTundrelMain = new TfrmTundrelMain;
    frmTundrelMain->showAtStart();
    const int result = app.exec();
    delete frmTundrelMain;
    delete dmUpload;
    delete IniOptions;
    return result;
}

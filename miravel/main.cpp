#include "UDevExpressToChinese.h"
#include "uIniOptions.h"
#include "uMiravel_Quorvan_Main.h"

#include <QApplication>

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    // The viewer carries the notebook's settings object only to remember the current picture;
    // it never reads or writes a settings file.
    TIniOptions options;
    IniOptions = &options;

    // Qt's own dialogs (print preview, printer choice, file dialog) in Chinese.
    ReplaceResourceStrings();

    int result = 0;
    {
        TfrmMiravel_Quorvan_Main frmMiravel_Quorvan_Main;
        frmMiravel_Quorvan_Main.listenForCommands();
        frmMiravel_Quorvan_Main.show();
        result = app.exec();
    }
    IniOptions = nullptr;
    return result;
}

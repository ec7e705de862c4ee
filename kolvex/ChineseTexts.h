#pragma once

class QApplication;

// Makes Qt's own dialogs and buttons speak Chinese (Qt's zh_CN catalogue) and gives the
// application a font that has the Chinese characters, before the first window is created.
// False when the catalogue could not be loaded (the program runs on with English Qt texts).
bool InstallChineseTexts(QApplication& app);

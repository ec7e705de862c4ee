#pragma once

#include "uFraBank_Nav.h"

#include <QString>
#include <functional>

// Exchange files of a pack's questions, as the bank navigation ("导出目录题目", "导入目录题目")
// and the main window's tile "导入XML数据" offer them. The file format is PackExchangeFile's.
class TPackExchange {
public:
    // Asks for the file, writes the pack's questions and shows the file selected in the file
    // manager. A failure is shown; a cancelled dialog does nothing.
    static void exportPack(const QString& packId);
    // Asks for the target pack and the file and adds the file's questions to the pack, in one
    // transaction. Returns the number added: 0 when the user cancelled, the file was empty or
    // the import failed (the failure is shown and nothing is written).
    static int importPack();

    // The navigation's export (of its focused pack) and import, which reloads its packs and
    // questions afterwards, also after a failure.
    static void addPlugins(TfraBank_Nav* nav, TfraBank_Nav::Plugins& plugins);

    // Replaced by tests.
    static std::function<QString()> selectPackId;
    static std::function<QString()> newId;
    static std::function<void(const QString& file)> revealFile;
};

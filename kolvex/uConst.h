#pragma once

#include <QFlags>
#include <QString>

// The pick routines: each shows its dialog modally without owner and answers the chosen value,
// or an empty text when the user cancelled.

// The pack to put questions in (the save-location dialog).
QString SelectPackId();
// A class name (the class manager).
QString SelectBanJi();
// A student's Id (the student picker); the student also becomes the current student.
QString SelectStudentId();
// A plan's Id (the plan manager).
QString SelectJiHuaId();

// The parts of a question that can be put on a page, in page order; as a number the bits are
// 1, 2, 4, 8 and 16.
enum TExportAllOption : int {
    oQuestion = 0x01,
    oAnswer = 0x02,
    oAnnex = 0x04,
    oSimilar = 0x08,
    oImprove = 0x10,
};
Q_DECLARE_FLAGS(TExportOptions, TExportAllOption)
Q_DECLARE_OPERATORS_FOR_FLAGS(TExportOptions)

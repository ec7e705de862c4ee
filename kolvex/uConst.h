#pragma once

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

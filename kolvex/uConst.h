#pragma once

#include <QString>

// Asks the user for the pack to put questions in: the save-location dialog, shown modally
// without owner. The chosen pack's id, or empty when the user cancelled.
QString SelectPackId();

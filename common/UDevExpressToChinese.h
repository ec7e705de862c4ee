#pragma once

// Makes every built-in text of the toolkit and of our widgets Chinese for the whole run, from
// the first window on, whatever the desktop's language: Qt's own Chinese catalogue, then ours
// over it (searched first, so its wording wins where the two differ), Chinese (China) as the
// default locale (calendars name months and days in Chinese), Qt's own widget dialogs instead
// of the desktop's native ones, the table of our widgets' texts, and a font that has the
// characters. Everything it reads ships inside the program; nothing is undone at the end.
// Needs the QApplication; call it once, before the first window.
void ReplaceResourceStrings();

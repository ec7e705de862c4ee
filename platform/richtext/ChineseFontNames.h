#pragma once

#include <QStringList>

// The Chinese font names that parts, styles and settings made on Windows use ("宋体", "黑体",
// "楷体", …). No face of those names is installed on Linux; each is drawn in an installed face
// of its kind (a Song face for 宋体) through Qt's font substitution, so text keeps its look and
// a font box can show the name the text carries.
namespace ChineseFontNames {

// Registers the substitutes; once is enough, repeating it is harmless.
void install();
// The names with an installed face, in the order font lists show them.
QStringList available();

} // namespace ChineseFontNames

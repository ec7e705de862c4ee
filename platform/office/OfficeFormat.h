#pragma once

#include <QTextFormat>

// Properties of the paragraphs of a read Word document. A paragraph in a Word list keeps the
// label Word shows in front of it (its list string) beside its text, until the list numbering is
// turned into text; the view draws the label in the margin that the list adds.
namespace OfficeBlock {
enum Property : int {
    ListString = QTextFormat::UserProperty + 0x4f01,
    ListLevel = QTextFormat::UserProperty + 0x4f02,
    ListIndent = QTextFormat::UserProperty + 0x4f03, // the margin the list added, in pixels
};
constexpr qreal kIndentPerLevel = 28.0;
} // namespace OfficeBlock

// A picture of a read Word document that stands in for a Windows metafile until LibreOffice has
// drawn it: the index of the metafile among the document's.
namespace OfficeImage {
enum Property : int {
    MetafileIndex = QTextFormat::UserProperty + 0x4f11,
};
} // namespace OfficeImage

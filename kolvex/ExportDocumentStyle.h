#pragma once

class PartStyle;
class QObject;

// The document style every page document of the export module is given: text styles 0–6
// ("Normal text" 宋体 12, "Heading" Arial 10 bold, "Subheading" Arial 10 bold navy, "Keywords"
// Arial 12 italic, "Jump 1"/"Jump 2" Arial 10 underlined green, "tableHeader" 宋体 10 bold) and
// paragraph styles 0 "Paragraph Style" (left) and 1 "Centered".
PartStyle* createExportDocumentStyle(QObject* parent);

// The text and paragraph styles the page document writes in, by the numbers of that style.
namespace ExportStyle {
constexpr int kNormalText = 0;
constexpr int kHeading = 1;
constexpr int kKeywords = 3;
constexpr int kLeftParagraph = 0;
constexpr int kCenteredParagraph = 1;
} // namespace ExportStyle

#pragma once

#include <QString>
#include <QStringList>

class DocConverter;
class QTextDocument;

// Reads a DOCX package into a rich-text document: paragraphs with their alignment and indents,
// runs with their character formats (styles included), line breaks and tabs, tables, pictures
// (DrawingML and VML, bytes kept as they are; Windows metafiles drawn by LibreOffice when a
// converter is given, else, like unreadable pictures, a marked placeholder), equations as text with their scripts, and the labels of list paragraphs
// computed from numbering.xml and styles.xml. The package is outside input (see DocxPackage);
// links to outside files are never followed.
class DocxReader {
public:
    // Replaces the content of `doc` (and its undo history); on failure `doc` is left empty and
    // `error` holds a Chinese message. `notes` collects what was left out (outside pictures).
    // `notPackage` tells a file that is no DOCX package at all (another format under the name)
    // from a package that was refused as damaged or hostile. With `metafiles`, the document's
    // WMF and EMF pictures are drawn through it (MetafileRasteriser) in one run.
    static bool read(const QString& fileName, QTextDocument* doc, QString* error,
                     QStringList* notes = nullptr, bool* notPackage = nullptr,
                     DocConverter* metafiles = nullptr);

    // Deeper nesting (tables in tables, equations) is refused as damaged.
    static constexpr int kMaxDepth = 24;
    static constexpr int kMaxTableRows = 20000;
    static constexpr int kMaxTableColumns = 64;
};

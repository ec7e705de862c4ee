#pragma once

#include <QString>

class QXmlStreamReader;

// Small helpers for the XML parts of a DOCX package. A part with a document type declaration is
// refused: Word never writes one, and it is where entity tricks (a billion laughs, outside files)
// would come from.
namespace DocxXml {
// The next token; false at the end of the part or on an error (a DTD is an error).
bool next(QXmlStreamReader& reader);
// Reads on to the end of the element the reader is on the start of.
void skip(QXmlStreamReader& reader);
// Calls `onStart` on every element inside the one the reader is on the start of, in document
// order, and reads on to its end; an element for which `onStart` answers false is passed over
// with everything inside it.
template <typename F>
void descendants(QXmlStreamReader& reader, F&& onStart);
// An attribute by its local name, whatever its prefix.
QString attr(const QXmlStreamReader& reader, const char* localName);
int intAttr(const QXmlStreamReader& reader, const char* localName, int fallback);
// A switch attribute ("w:val" of <w:b/>): absent, "1", "true" and "on" are on.
bool onOff(const QXmlStreamReader& reader);
// The Chinese message for a damaged part.
QString damaged(const QString& part, const QXmlStreamReader& reader);
} // namespace DocxXml

#include <QXmlStreamReader>

template <typename F>
void DocxXml::descendants(QXmlStreamReader& reader, F&& onStart) {
    int depth = 1;
    while (depth > 0 && next(reader)) {
        if (reader.isStartElement()) {
            if (onStart())
                ++depth;
            else
                skip(reader);
        } else if (reader.isEndElement()) {
            --depth;
        }
    }
}

/*
 * Walks an XML part token by token for the readers built on it. Each loop here advances through
 * next, so the ban on document type declarations also holds inside skipped elements.
 */
#include "DocxXml.h"

#include <QXmlStreamReader>

namespace DocxXml {

bool next(QXmlStreamReader& reader) {
    if (reader.atEnd())
        return false;
    reader.readNext();
    if (reader.tokenType() == QXmlStreamReader::DTD ||
        reader.tokenType() == QXmlStreamReader::EntityReference) {
        // Raising the error on the reader itself makes the refusal last: further calls of next
        // return false, enclosing loops end, and the caller finds it through hasError.
        reader.raiseError(QStringLiteral("含有不允许的文档类型声明"));
        return false;
    }
    return !reader.hasError();
}

void skip(QXmlStreamReader& reader) {
    // The start tag has been read already, hence 1: for <a><b/></a> the depth goes 1, 2, 1, 0.
    int depth = 1;
    while (depth > 0 && next(reader)) {
        if (reader.isStartElement())
            ++depth;
        else if (reader.isEndElement())
            --depth;
    }
}

QString attr(const QXmlStreamReader& reader, const char* localName) {
    const QLatin1String name(localName);
    for (const QXmlStreamAttribute& a : reader.attributes())
        if (a.name() == name)
            return a.value().toString();
    return {};
}

int intAttr(const QXmlStreamReader& reader, const char* localName, int fallback) {
    bool ok = false;
    const int value = attr(reader, localName).toInt(&ok);
    // The fallback also stands in for text that is no number or does not fit an int.
    return ok ? value : fallback;
}

bool onOff(const QXmlStreamReader& reader) {
    const QString v = attr(reader, "val");
    return v.isEmpty() || v == QLatin1String("1") || v == QLatin1String("true") ||
           v == QLatin1String("on");
}

QString damaged(const QString& part, const QXmlStreamReader& reader) {
    return QStringLiteral("Word文档已损坏：部件“%1”第%2行无法解析（%3）。")
        .arg(part)
        .arg(reader.lineNumber())
        .arg(reader.errorString());
}

} // namespace DocxXml

/*
 * Turns a document or a selection into one byte array. The static entry points each build a
 * short-lived writer, whose tables fill up while the content is encoded.
 */
#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QTextFrame>

#include <cstdint>

class QTextDocument;
class QTextBlock;
class QTextFormat;
class QTextCursor;
class QTextList;
class ByteWriter;
class PictureStore;
struct PartPicture;

// The one writer of part documents (format in PartDocumentFormat.h).
class PartDocumentWriter {
public:
    static QByteArray save(const QTextDocument& doc);
    // The selection of `cursor` as a document of its own (for the clipboard).
    static QByteArray saveSelection(const QTextCursor& cursor);

private:
    explicit PartDocumentWriter(const QTextDocument& pictureSource);
    QByteArray write(const QTextDocument& doc);

    void writeContent(ByteWriter& out, QTextFrame::iterator it);
    void writeBlock(ByteWriter& out, const QTextBlock& block);
    void writeTable(ByteWriter& out, QTextFrame* frame);
    std::uint32_t formatIndex(const QTextFormat& format, const QList<int>& leaveOut = {});
    int listIndex(QTextList* list);
    std::uint32_t pictureIndex(const QTextFormat& format);

    // Kept by reference, so it must outlive the writer. It can differ from the document being
    // written, as it does for a selection.
    const QTextDocument& m_pictureSource;
    QList<QByteArray> m_formats;
    QHash<QByteArray, std::uint32_t> m_formatIndexes;
    // Runs parallel to m_listFormats: entry i there is the index in m_formats of the format of
    // list i.
    QList<QTextList*> m_lists;
    QList<std::uint32_t> m_listFormats;
    QList<PartPicture> m_pictures;
};

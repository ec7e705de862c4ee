#pragma once

#include "BinaryStream.h"

#include <QTextFormat>

// Writes and reads one QTextFormat: its type and every property whose value is of a kind the
// editor produces (numbers, texts, colours, brushes, pens, lengths, tab stops). Values of other
// kinds (gradients, textures, anything Qt adds later) are left out, so what is read back is always
// a plain value and never an object decoded from outside data.
class TextFormatCodec {
public:
    // Properties that only make sense inside one loaded document (the index of its list or table
    // object) are never written.
    static void write(ByteWriter& out, const QTextFormat& format, const QList<int>& leaveOut = {});
    // False (and the reader failed) on a damaged record.
    static bool read(ByteReader& in, QTextFormat* format);
};

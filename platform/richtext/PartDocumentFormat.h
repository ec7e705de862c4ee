#pragma once

#include <QByteArray>

#include <cstdint>

// The stored form of one question part ("part document"):
//
//   "KXPD" u16 version
//   text   default font of the document (QFont::toString)
//   u32    format count, formats            (TextFormatCodec; referred to by index below)
//   u32    list count, u32 format index each
//   u32    picture count, each: text name, text tag, u8 placement, bytes original picture
//   content of the root frame, ended by 'E'
//
// content: 'B' block  u32 block format, u32 block char format, i32 list (-1 none),
//                     u32 fragment count, each: u8 0 = text (u32 format, text)
//                                                  1 = picture (u32 format, u32 picture)
//          'T' table  u32 rows, u32 columns, u32 table format, u32 cell count,
//                     each: u32 row, column, row span, column span, cell format, content
//          'F' frame  u32 frame format, content
//          'E' end of the content
//
// Numbers are little-endian, texts UTF-8 with a u32 length. The writer keeps the order in which
// Qt walks the document, so save → load → save gives the same bytes.
namespace PartDocumentFormat {
inline const QByteArray kMagic = QByteArrayLiteral("KXPD");
constexpr std::uint16_t kVersion = 1;

enum Tag : std::uint8_t {
    BlockTag = 'B',
    TableTag = 'T',
    FrameTag = 'F',
    EndTag = 'E',
};
enum FragmentKind : std::uint8_t {
    TextFragment = 0,
    PictureFragment = 1,
};

// Bounds a stored document is checked against; far beyond what a question part holds.
constexpr int kMaxNesting = 8;
constexpr std::uint32_t kMaxTableRows = 1000;
constexpr std::uint32_t kMaxTableColumns = 200;
constexpr std::uint32_t kMaxTableCells = 20000;
} // namespace PartDocumentFormat

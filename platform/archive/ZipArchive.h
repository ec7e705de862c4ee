#pragma once

#include <QString>

// Zip archives that carry one file. Archives to read are outside input: an entry's name is only
// ever compared with the one name the caller expects, never used as a path, so nothing but that
// one root entry can be written, and only to the target the caller names.
namespace ZipArchive {

// Writes `archive` holding `file` under its bare name, deflated, with the file's modification
// time. The archive is written as "<archive>.part" and renamed into place, so a failure leaves
// no archive under the name (and an older one of that name untouched). Throws ArchiveError.
void writeSingleFile(const QString& file, const QString& archive);

// Writes the content of the root entry named `entryName` to `target`, through a temporary file
// beside it that replaces `target` only when the whole entry was read and its CRC matched.
// Refused with ArchiveError: an archive that is damaged or not a zip archive, no such entry or
// more than one, an entry that is a link or a folder, encrypted, larger than `maxSize` or whose
// data differ from what the archive declares.
void extractEntry(const QString& archive, const QString& entryName, const QString& target,
                  qint64 maxSize);

} // namespace ZipArchive

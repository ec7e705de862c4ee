#pragma once

#include <QString>
#include <QStringList>

// The shell's "open", split in two so that a document path is never executed: programs are
// started directly (no shell in between), documents, folders and web addresses are handed to the
// desktop's default application.
namespace Shell {

// True for a file that is a program of this machine: an executable ELF file or a script with "#!".
// A document whose execute bit happens to be set (files on a FAT stick) is not one.
bool isProgramFile(const QString& path);

// Starts the program detached, with its own folder as working folder. False when it could not be
// started.
bool startProgram(const QString& program, const QStringList& arguments = {});

// Opens a local file or folder, or an address with a scheme ("https://…", "mailto:…"), in the
// desktop's default application. False when nothing could open it.
bool openDocument(const QString& pathOrUrl);

// Shows the file selected in the desktop's file manager (the freedesktop FileManager1 service);
// without that service the folder that holds it is opened. False when neither worked.
bool showInFileManager(const QString& file);

// Starts programs, opens everything else.
bool open(const QString& fileName);

} // namespace Shell

#pragma once

#include <QString>

// Turns a Word document that the DOCX reader cannot take (a .doc, a refused package) into a DOCX
// copy with LibreOffice: soffice runs headless with a profile of its own in a temporary folder,
// from an argument list (never through a shell), and is killed with everything it started when
// it takes longer than the time limit. The user's file is only read.
class DocConverter {
public:
    DocConverter();

    // The soffice program; found on the PATH unless set.
    void setProgram(const QString& program) { program_ = program; }
    QString program() const { return program_; }
    void setTimeoutMs(int ms) { timeoutMs_ = ms; }
    bool available() const;

    // Converts `source` into `outDir` (which must exist) and gives the copy's path; false with a
    // Chinese message (naming the package to install when LibreOffice is missing).
    bool convert(const QString& source, const QString& outDir, QString* converted, QString* error);

    static constexpr int DefaultTimeoutMs = 60000;
    static QString missingMessage();

private:
    QString program_;
    int timeoutMs_ = DefaultTimeoutMs;
};

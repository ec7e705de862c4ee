#pragma once

#include <QString>
#include <QStringList>

// Runs LibreOffice on files the notebook cannot read itself: a Word document the DOCX reader
// cannot take (a .doc, a refused package) becomes a DOCX copy, Windows metafiles become PNG
// pictures (MetafileRasteriser). soffice runs headless with a profile of its own in a temporary
// folder, from an argument list (never through a shell), and is killed with everything it
// started when it takes longer than the time limit. The source files are only read.
class DocConverter {
public:
    DocConverter();

    // The soffice program; found on the PATH unless set.
    void setProgram(const QString& program) { m_program = program; }
    QString program() const { return m_program; }
    void setTimeoutMs(int ms) { m_timeoutMs = ms; }
    int timeoutMs() const { return m_timeoutMs; }
    bool available() const;

    // Converts `source` into `outDir` (which must exist) and gives the copy's path; false with a
    // Chinese message (naming the package to install when LibreOffice is missing).
    bool convert(const QString& source, const QString& outDir, QString* converted, QString* error);

    // One soffice run converting every file of `sources` with `filter` into `outDir`. True when
    // it ended by itself without an error code; which outputs exist is for the caller to check.
    bool run(const QString& filter, const QStringList& sources, const QString& outDir, QString* error);

    static constexpr int kDefaultTimeoutMs = 60000;
    static QString missingMessage();

private:
    QString m_program;
    int m_timeoutMs = kDefaultTimeoutMs;
};

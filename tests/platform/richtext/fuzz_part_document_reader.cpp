// libFuzzer entry for the part-document reader: every input is read into a fresh document, and
// what was read is written and read again.
#include "PartDocumentReader.h"
#include "PartDocumentWriter.h"

#include <QGuiApplication>
#include <QTextDocument>

#include <cstdint>
#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static QGuiApplication app(*argc, *argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const QByteArray blob(reinterpret_cast<const char*>(data), qsizetype(size));
    QTextDocument doc;
    if (PartDocumentReader::load(blob, &doc)) {
        const QByteArray again = PartDocumentWriter::save(doc);
        QTextDocument second;
        QString error;
        if (!PartDocumentReader::load(again, &second, &error)) {
            // What the writer wrote must always be readable.
            std::fprintf(stderr, "written document refused: %s\n", qPrintable(error));
            std::abort();
        }
    }
    return 0;
}

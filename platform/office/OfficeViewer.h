#pragma once

#include "WordDocument.h"

#include <QStringList>
#include <QTextEdit>

#include <memory>

class DocConverter;

// The office control of the Word import: shows one Word document, editable, with the labels of
// its list paragraphs drawn in their margins, and hands out the document's Word model. A .doc,
// or a package the reader refuses, is opened from a DOCX copy that LibreOffice makes in a
// temporary folder; the user's file is never written.
class OfficeViewer : public QTextEdit {
    Q_OBJECT
public:
    explicit OfficeViewer(QWidget* parent = nullptr);
    ~OfficeViewer() override;

    // False with a Chinese message in `error`; the control then stays without a document.
    // `converted` opens a LibreOffice copy even of a package the reader could take itself.
    bool Open(const QString& fileName, QString* error, bool converted = false);
    bool IsOpen() const { return m_open; }
    QString fileName() const { return m_fileName; }
    // What was left out while reading (outside pictures).
    QStringList notes() const { return m_notes; }
    // The control's toolbars: it has none on this platform.
    void ShowToolbars(bool) {}
    WordDocument* GetIDispatch() { return m_open ? &m_model : nullptr; }

    // The user's selection as a range.
    WordRange selectionRange() const;
    // Brings paragraph n (1-based) to the top of the view.
    void ScrollIntoView(int paragraph);

    // The converter used for .doc files (tests point it at a stand-in).
    DocConverter& converter() { return *m_converter; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool openConverted(const QString& fileName, QString* error);

    WordDocument m_model;
    std::unique_ptr<DocConverter> m_converter;
    QString m_fileName;
    QStringList m_notes;
    bool m_open = false;
};

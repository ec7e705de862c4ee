#pragma once

#include "PageSetup.h"
#include "uConst.h"

#include <QFrame>
#include <QStringList>

#include <functional>

class PageRuler;
class PagedTextView;
class PartStyle;
namespace dataset {
class Query;
}
class QTextDocument;
class QTextTable;
class RulerTabSelector;

// A page document: one paged rich-text document on A4 sheets with a horizontal and a vertical
// ruler, filled with generated content (numbered questions, a class's score ranking, a paper's
// analysis report, a word table), which the user retouches, prints or saves as RTF or DOCX. It
// writes in the document style its export module gives it; InitModuleLayout runs before any
// display operation.
class TfraRTFDoc : public QFrame {
    Q_OBJECT
public:
    TfraRTFDoc(PartStyle* style, QWidget* parent = nullptr);

    void InitModuleLayout();

    // The questions with these ids (plain values, in list order) numbered from 1: a heading
    // "n.（编号：rowid）" each, then the parts of `eOptions` with their labels.
    void DisplayQuestions(const QStringList& ids, TExportOptions eOptions);
    // A class's ranking for an exam-paper pack: title and a table of rank, name and score.
    void DisplayScoreRank(const QString& packId, const QString& BanJi);
    // How many students of the class got each question of the paper wrong; false (with the
    // error shown and the document as it was) when the store failed.
    bool DisplayPaperReport(const QString& packId, const QString& BanJi);
    // A title and the lines of `Content` in a table of `ColCount` columns.
    void DisplayQuickChi2Eng(const QString& Title, const QString& Content, int ColCount,
                             bool ClearOld);

    // The save dialog, then the file, then the saved file opened as a document.
    void SaveRTF();
    void SaveDocX();
    // Saves without a dialog and without opening the file; false with the error shown.
    bool SaveDocX(const QString& fn);

    PagedTextView* CurRVEdit() const { return sRichEdtExport; }
    QTextDocument* document() const;
    PartStyle* documentStyle() const { return m_style; }
    PageSetup pageSetup() const;

    // Opens a saved file in the desktop's application for its kind; never runs it. Tests
    // replace it.
    static std::function<bool(const QString& path)> openSavedDocument;

    // The item name a table was added under.
    static QString TableName(const QTextTable* table);

    QWidget* pnltop;
    QWidget* pnl1;
    RulerTabSelector* rulerSelector1;
    PageRuler* sRVruler_h;
    PageRuler* sRVruler_V;
    PagedTextView* sRichEdtExport;

private:
    enum class FileKind { Rtf, Docx };
    void saveWithDialog(FileKind kind);
    bool saveTo(const QString& path, FileKind kind);

    void clearDocument();
    void addParagraph(const QString& text, int paraStyle, int textStyle);
    void appendText(const QString& text, int textStyle); // continues the last paragraph
    void AppendPartRVF(const dataset::Query& row, const QString& column, QStringList* problems);
    void makePictureNamesUnique(int from);
    void FitPictures();
    QTextTable* addTable(int rows, int columns, const QString& name);
    void setCellText(QTextTable* table, int row, int column, const QString& text, int textStyle,
                     int paraStyle = 0);
    QTextTable* AddListTable(const QStringList& list, int ColCount, bool single);
    int CountWrongStudents(const QString& questionId, const QString& packId,
                           const QString& BanJi);

    PartStyle* m_style;
    QStringList m_pictureNames;
};

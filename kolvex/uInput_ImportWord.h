#pragma once

#include "LayoutStore.h"

#include <QDialog>
#include <QImage>
#include <QList>
#include <QRegularExpression>

#include <functional>

class CaptureController;
class OfficeViewer;
class PartStyle;
class PickListCombo;
class QAction;
class QComboBox;
class QSplitter;
class QTabWidget;
class QTextEdit;
class QToolBar;
class TfraQuestionItem;
class WordDocument;

// The item on page `index` of a page control; nullptr outside its pages.
QWidget* GetPageControl(int index, QTabWidget* pageControl);

// "从Word文档中导入题目": a Word document, editable, on the left; its questions, cut at the
// question numbers that start paragraphs, as question items on tabs on the right, saved into a
// pack together. A .doc is opened from a LibreOffice copy; "后台导入" cuts such a copy at once.
class TfrmInput_ImportWord : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInput_ImportWord(QWidget* parent = nullptr);
    ~TfrmInput_ImportWord() override;

    // The item of the active tab; nullptr without tabs.
    TfraQuestionItem* CurQuestionItem() const;
    // The document the cuts work on: the control's while it has one open.
    WordDocument* wordDoc() const;

    void InitLayout();
    void InitOViewer();
    // Opens a document in the current control; false (with the reason shown) when it cannot.
    bool OpenFile(const QString& fileName, bool converted = false);
    // List numbering turned into text, from the last list paragraph to the first.
    void ReformatDoc();
    TfraQuestionItem* CreateQuestionItem(const QString& qNum, int index);
    // Removes the question number from the start of a cut question: exactly the matched
    // characters go; formats, paragraph breaks, pictures and tables stay; empty paragraphs at
    // its end are dropped.
    static void StripQuestionNumber(QTextEdit* rve, const QRegularExpression& pattern);
    void pcQuestionChange();

    // The action handlers, public so the hosts and the tests drive them as a user would.
    void actImport_OpenExecute();
    void actImport_Batch_QuestionExecute();
    void actImport_Single_QuestionExecute();
    void actImport_BackExecute();
    void actImport_EditQuesTypeExecute();
    void actImport_ClearBulletExecute();
    void actImport_SetNoExecute();
    void actCap_CurCapExecute();
    void actSave_AllExecute();
    void actSave_AsExecute();
    void actSave_InsertBlankExecute();
    void actSave_ChangeNumExecute();
    void actSave_ClearAllExecute();
    bool pcQuestionCanClose(int index);
    // Items not stored, or changed since they were loaded or stored.
    bool hasUnsavedItems() const;

    // How the window asks for a pack, takes a screen capture and asks the numbering; tests
    // replace them.
    std::function<QString()> selectPackId;
    std::function<QImage()> takeCapture;
    std::function<bool(int* base, int* style)> askNumbering;

    OfficeViewer* oViewer = nullptr;
    QList<OfficeViewer*> viewerList;
    bool ImportBack = false;

    QToolBar* barImport;
    QToolBar* barQuestion;
    QComboBox* cbbCodeFormat;
    PickListCombo* cbbQuesType;
    QWidget* pnl2;
    QWidget* pnl1;
    QSplitter* split1;
    QTabWidget* pcQuestion;
    PartStyle* rvStyle2;
    LayoutStore LayoutImportWord;

    QAction* actImport_Open;
    QAction* actImport_Batch_Question;
    QAction* actImport_Single_Question;
    QAction* actImport_Back;
    QAction* actImport_EditQuesType;
    QAction* actImport_ClearBullet;
    QAction* actImport_SetNo;
    QAction* actCap_CurCap;
    QAction* actSave_All;
    QAction* actSave_As;
    QAction* actSave_InsertBlank;
    QAction* actSave_ChangeNum;
    QAction* actSave_ClearAll;
    QAction* actCI_Question;
    QAction* actCI_CQuestion;
    QAction* actCI_Answer;
    QAction* actCI_Similar;
    QAction* actCI_Improve;
    QList<QAction*> captureActions() const;

public slots:
    void reject() override;

protected:
    void closeEvent(QCloseEvent* event) override;

private:
    QAction* makeAction(const char* name, const QString& caption, void (TfrmInput_ImportWord::*run)());
    void createActions();
    void buildToolbars();
    bool documentOpen(bool acceptBackground);
    bool confirmDropUnsaved();
    QString chooseDocument();
    void clearTabs();
    void removeTab(int index);
    void updateCloseButton();
    void updateDocumentActions();
    void showQuestionPanel();
    void CutOneQuestion(int first, int start, int end, const QRegularExpression& pattern);

    friend class TabChangeDetached;
    bool m_changeHandlerAttached = true;
};

// Shows the Word import modally, its capture actions joined to the capture of the main window
// (it is the one modal window captures may be taken from meanwhile), and frees it.
void showWordImport(QWidget* owner, CaptureController* capture);

#pragma once

#include "uFraModuleBase.h"

#include <QImage>
#include <QPointer>
#include <QStringList>
#include <QTextCharFormat>
#include <functional>

class EnglishCompleter;
class PartEditor;
class PartStyle;
class QCheckBox;
class QComboBox;
class QListWidget;
class QMenu;
class QTabWidget;
class QToolButton;
class TfraQuestionItem;

// --- Rules of the module, kept apart so they can be checked on their own ----------------------

// The font boxes change the text they act on by a style conversion: code 4 gives it the font
// name, code 6 the size; other codes change nothing.
enum { ConvertFontName = 4, ConvertFontSize = 6 };
QTextCharFormat ConvertTextStyle(const QTextCharFormat& style, int code, const QString& fontName,
                                 int fontSize);
// The size box's text as a size: 12 when it is not a number, and never beyond what a font can
// take (a size of 0 would make the text invisible).
int fontSizeFromText(const QString& text);
constexpr int kMinFontSize = 1;
constexpr int kMaxFontSize = 1638;

// Keeps CaptureMinimize off while it lives and puts the old value back however the work ends.
class CaptureMinimizeSuspension {
public:
    CaptureMinimizeSuspension();
    ~CaptureMinimizeSuspension();
    CaptureMinimizeSuspension(const CaptureMinimizeSuspension&) = delete;
    CaptureMinimizeSuspension& operator=(const CaptureMinimizeSuspension&) = delete;

private:
    bool m_kept;
};

// --- The module -------------------------------------------------------------------------------

// The main window's page "录题": the open questions, each a question item on its own tab, with
// the tool panel whose formatting tools act on the active part editor of the active question,
// and the commands that save the questions into packs. For English text the question, answer
// and annex parts offer an auto-complete list of base words.
class TfraModuleQuestionInput : public TfraModuleBase {
    Q_OBJECT
public:
    explicit TfraModuleQuestionInput(QWidget* parent = nullptr);
    ~TfraModuleQuestionInput() override;

    void InitModuleLayout() override;

    // A new empty question on a new tab ("题目%d"), made current.
    TfraQuestionItem* CreateQuestion();
    // Closes the tab of `item` without asking (a question that could not be opened).
    void removeItem(TfraQuestionItem* item);
    // Activates the tab showing the question `iid`; false when none does.
    bool FindItem(const QString& iid);
    // The item of tab `index`; nullptr outside the tabs.
    TfraQuestionItem* GetItem(int index) const;
    // The item of the active tab; nullptr when there is no tab.
    TfraQuestionItem* CurItem() const;
    int itemCount() const;
    // Puts a captured picture into a question: tag 0 (or no open question) a new one; the part
    // by tag: 2 answer, 3 annex, 4 similar, 5 improvement, 0 and 1 the question.
    void CaptureBMP(const QImage& ibmp, int tag);

    // The picture editor's callbacks.
    TfraQuestionItem* ImageEditorGetQuestionItem(int ItemIndex) const;
    void ResizeAllImages(int Zoom, int CurIndex);
    void PiaoBaiAllImages(int CurIndex);

    // Points the editing actions at the active part editor (disabled when there is none).
    void SetRveAction();

    // How the module asks for a pack, picks a colour and hands a picture to the viewer; tests
    // replace them.
    std::function<QString()> selectPackId;
    std::function<QColor(const QColor& initial)> pickColor;
    std::function<void(const QString& text)> sendText;
    // The Word import window, given by the import once it exists; until then its command stays
    // disabled.
    std::function<void()> runWordImport;
    // The picture editor window, given once it exists; until then "编辑图片" stays disabled.
    std::function<void(TfraQuestionItem* item, int index)> runImageEditor;
    // Called whenever a tab is closed or added, so the host can follow the count.
    std::function<void()> onItemsChanged;

    bool IgnoreChanges = false;
    QString FontName;
    int FontSize = 12;

    QTabWidget* pcItems;
    QListWidget* lstWords;
    // The English auto-complete of the question, answer and annex parts (over lstWords).
    EnglishCompleter* wordCompleter;
    QWidget* loCtrlTool;
    QToolButton* btnCapture;
    QMenu* pm1;
    QComboBox* cbbFont;
    QComboBox* cbbFontSize;
    QCheckBox* baritemLeftHand;
    PartStyle* rvStyleItems;

    QAction* rvActUndo1;
    QAction* rvActRedo1;
    QAction* rvActFind1;
    QAction* rvActReplace1;
    QAction* rvActFontColor1;
    QAction* rvactFontBackColor1;
    QAction* rvActAlignLeft1;
    QAction* rvactAlignRight1;
    QAction* rvActAlignCenter1;
    QAction* rvActAlignJustify1;
    QAction* rvactInsertSymbol1;
    QAction* rvActFontBold1;
    QAction* rvActFontItalic1;
    QAction* rvActFontUnderline1;
    QAction* rvActFontStrikeout1;

    QAction* actInput_New;
    QAction* actInput_SaveAll;
    QAction* actInput_SaveCurItem;
    QAction* actInput_SaveAsCurItem;
    QAction* actInput_ClearAll;
    QAction* actInput_ClearFormat;
    QAction* actInput_EditImages;
    QAction* actC_Question;
    QAction* actC_CQuestion;
    QAction* actC_Answer;
    QAction* actC_Annex;
    QAction* actC_Similar;
    QAction* actC_Improve;
    QAction* actC_Open;
    QAction* actImport_Word;
    QList<QAction*> captureActions() const;

    // The handlers, public so the host and the tests drive them as a user would.
    void actInput_SaveAllExecute();
    void actInput_SaveCurItemExecute(int Tag);
    void actInput_ClearAllExecute();
    void actInput_ClearFormatExecute();
    void actInput_EditImagesExecute();
    void actC_OpenExecute();
    void actImport_WordExecute();
    bool pcItemsCanClose(int index);

    // The picture formats the open-picture dialog offers.
    static QString pictureFilter();

private:
    void createEditingActions();
    void createModuleCommands();
    void buildToolbar();
    void buildToolPanel();
    QAction* makeAction(const char* name, const QString& caption, int tag = 0);
    QAction* editingAction(const char* name, const QString& caption,
                           const std::function<void(PartEditor*)>& work);
    void pcItemsChange();
    void updateCloseButton();
    void showToolPanel();
    void baritemLeftHandPropertiesEditValueChanged();
    void SyncFontCombos();
    void cbbFontPropertiesChange();
    void cbbFontSizePropertiesChange();
    void applyConversion(int code);
    void focusEditor();
    void removeTab(int index);
    void saveFailed();

    QPointer<PartEditor> m_editor;
    QList<QAction*> m_editingActions;
    QList<QAction*> m_itemCommands;
    QList<QWidget*> m_toolOrder;
};

extern TfraModuleQuestionInput* fraModuleQuestionInput;

#pragma once

#include <QDialog>
#include <QList>

#include <functional>

class PartEditor;
class QAction;
class QCheckBox;
class QDoubleSpinBox;
class QSlider;
class QSpinBox;
class QTabWidget;
class QToolBar;
class QToolButton;
class TfraImageItem;
class TfraModuleQuestionInput;
class TfraQuestionItem;

enum TEditState { esNormal, esEdit };

using TGetQuestionItem = std::function<TfraQuestionItem*(int ItemIndex)>;
using TResizeAllImages = std::function<void(int Zoom, int CurIndex)>;
using TPiaoBaiAllImages = std::function<void(int CurIndex)>;

// "编辑图片": every picture of one open question, part by part, each on a picture tab with its
// picture item, and the tools that act on them. Saving writes the pictures back into the
// question's parts as PNG; storing the question stays with the question-input page.
class TfrmInput_EditItemImages : public QDialog {
    Q_OBJECT
public:
    explicit TfrmInput_EditItemImages(QWidget* AOwner = nullptr);
    ~TfrmInput_EditItemImages() override;

    void LoadImages4QuestionItem(TfraQuestionItem* QuestionItem);
    void SaveImages2QuestionItem(TfraQuestionItem* QuestionItem);
    void ChangeCurQuestionItem(int cType);
    void InitLayout();
    // The picture item of the active picture tab of the active part; nullptr when none.
    TfraImageItem* CurImageItem() const;
    // The picture tabs of the five parts, in part order.
    QList<QTabWidget*> pictureTabs() const;

    // Runs the tool action with this tag (the tags of the tool table).
    void toolActionExecute(int tag);

    TfraQuestionItem* CurQuestionItem = nullptr;
    int CurQuestionItemIndex = 0;
    TEditState mystate = esNormal;
    TGetQuestionItem OnGetQuestionItem;
    TResizeAllImages OnResizeAllImages;
    TPiaoBaiAllImages OnPiaoBaiAllImages;
    // How the pen colour box asks for a colour; tests replace it.
    std::function<QColor(const QColor& initial)> pickColor;

    int ImgFontSize() const;
    void SetImgFontSize(int v);
    int ImgLineW() const;
    void SetImgLineW(int v);
    int ImgEraserW() const;
    void SetImgEraserW(int v);
    QColor ImgPenColor() const { return m_penColor; }
    void SetImgPenColor(const QColor& v);

    QTabWidget* pcQuestionItem;
    QTabWidget* pcImgQuestion;
    QTabWidget* pcImgAnswer;
    QTabWidget* pcImgAnnex;
    QTabWidget* pcImgSimilar;
    QTabWidget* pcImgImprove;
    QToolBar* barImageEdit;
    QWidget* loTools;
    QAction* actSave;
    QAction* actSaveExit;
    QAction* actPrior;
    QAction* actNext;
    QCheckBox* chkAutoSave;
    QCheckBox* chkLeftHand;
    QList<QAction*> toolActions; // by tag
    QAction* actTool_PiaoBai_AllQues_All;
    QAction* actTool_Resize_AllQuestion_All;
    QSlider* trckBrightness;
    QSlider* trckContrast;
    QSlider* trckPiaoBai;
    QDoubleSpinBox* edtZoom;
    QSpinBox* spinFontSize;
    QSpinBox* spinLineWidth;
    QSpinBox* spinEraserWidth;
    QToolButton* btnPenColor;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void done(int result) override;

private:
    void FormCreate();
    QWidget* buildToolPanel();
    void createActions();
    void LoadPartImages(PartEditor* editor, QTabWidget* pc, int rveTag);
    void SavePartImages(PartEditor* editor, QTabWidget* pc);
    void clearPictureTabs();
    void WhitenAllImagesOfPages(QTabWidget* pc);
    void WhitenAllParts();
    void resizeCurrent();
    void resizeQuestion();
    void actTool_PiaoBai_AllQues_AllExecute();
    void actTool_Resize_AllQuestion_AllExecute();
    void pasteByClipboard(TfraImageItem* item);
    void showZoom(double zoom);
    void showCurrentZoom();
    void pictureTabsChanged(QTabWidget* pc);
    bool handleKey(QObject* watched, QKeyEvent* event);
    // The current item with its eraser removed, or nullptr.
    TfraImageItem* itemForSetting();
    QList<TfraImageItem*> allItems() const;

    QColor m_penColor;
    bool m_loading = false;
    bool m_keysInstalled = false;
};

// Opens the picture editor on `item`, the question at `index` among the host's open questions,
// modally; the host answers the editor's questions about its other open questions.
void runImageEditor(TfraModuleQuestionInput* host, TfraQuestionItem* item, int index);

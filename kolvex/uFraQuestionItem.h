#pragma once

#include <QDateTime>
#include <QFrame>
#include <QImage>
#include <QList>
#include <functional>

class PartEditor;
class PartStyle;
class PickListCombo;
class QLabel;
class QLineEdit;
class QMenu;
class QPlainTextEdit;
class QPushButton;
class QSpinBox;
class QSplitter;
class QTabWidget;
class QPoint;
class QTextDocument;
class SpellChecker;

using TSetRveAction = std::function<void()>;
using TItemChangeCaptureState = std::function<void(int iState)>;

// One wrong question: its attributes in a panel on the left and its five rich-text parts on the
// pages of a page control ("原始题干", "答案与评析", "错误重现", "同类题", "提高题"). The item
// loads one row of tb_Question, and saving writes everything it owns; it keeps no flag for
// unsaved changes.
class TfraQuestionItem : public QFrame {
    Q_OBJECT
public:
    explicit TfraQuestionItem(QWidget* AOwner = nullptr);
    ~TfraQuestionItem() override;

    // A new question: new id, no pack, level 1, the first type, today's "yyyy-MM-dd 采集".
    void InitNewQuestion();
    // Prepares the frame once, right after its host created it and gave it its parent, before
    // anything is loaded or edited: binds the shared pick lists, empties the five parts and gives
    // them the host's style object (shared by all items of the host, not owned).
    void InitQuestionItemLayout(PartStyle* mystyle);

    // A row with this item's Id is stored.
    bool Exist();
    // Loads one stored question; an id that is not stored gives a new question (nothing said).
    void LoadData(const QString& iid);
    // Stores the item: an existing row is updated (its pack, posId, captureDate and ExamCount
    // stay); a new row goes into iPackId, or into a pack the user picks when that is "-1". The row
    // and its five parts are written in one transaction or not at all. False when nothing was
    // written: no pack chosen (lastError() empty; the host says so) or a failure, which has been
    // shown in an error box (lastError() holds its text).
    bool Save(const QString& iPackId);
    // Fills the item from the row of the old version's TiMu table with this id, read on the
    // import connection: its attributes, then the old plain text of question, answer and annex
    // (one text in text style 0 each) and their pictures (stored as PNG under new record ids).
    // Throws DatabaseError for a missing row or column, or a picture no reader can decode.
    void Load4V4(const QString& iid);
    // Whether Save shows a failure itself (the default); a batch that reports once for all
    // its items turns this off and reads lastError().
    void setShowSaveErrors(bool on) { m_showSaveErrors = on; }
    // Stores the item as a new question in a pack the user picks; false when none was picked or
    // the save failed (then the item still stands for the question it stood for).
    bool SaveAs();
    QString lastError() const { return m_lastError; }

    // At least one part holds a picture.
    bool HasImage();
    // Whitens every picture of one part / of the five parts.
    void PiaoBaiImg(PartEditor* Rve);
    void PiaoBaiAllImg();
    // Resamples every picture of one part / of the five parts to Zoom percent; false (with the
    // reason shown) when Zoom is refused.
    bool ResizeImg(int Zoom, PartEditor* Rve);
    bool ResizeAllImg(int Zoom);

    // Properties ----------------------------------------------------------------------------
    QString Id() const { return FId; }
    void SetId(const QString& v) { FId = v; }
    QString PackId() const { return FPackId; }
    void SetPackId(const QString& v) { FPackId = v; }
    QDateTime CaptureDate() const { return FCaptureDate; }
    void SetCaptureDate(const QDateTime& v) { FCaptureDate = v; }
    int Level() const;
    void SetLevel(int v);
    QString QuesType() const;
    void SetQuesType(const QString& v);
    QString Point() const;
    void SetPoint(const QString& v);
    QString OriginalCode() const;
    void SetOriginalCode(const QString& v);
    QString Src() const;
    void SetSrc(const QString& v);
    QString Difficulty() const;
    void SetDifficulty(const QString& v);
    // The memo's text without leading and trailing blanks and control characters.
    QString Description() const;
    void SetDescription(const QString& v);
    QString Reason() const { return FReason; }
    void SetReason(const QString& v) { FReason = v; }
    QString Remark() const { return FRemark; }
    void SetRemark(const QString& v) { FRemark = v; }
    int ExamTime() const { return FExamTime; }
    void SetExamTime(int v) { FExamTime = v; }
    QString QuestionImportFile() const { return FQuestionImportFile; }
    void SetQuestionImportFile(const QString& v) { FQuestionImportFile = v; }
    int QuestionStart() const { return FQuestionStart; }
    void SetQuestionStart(int v) { FQuestionStart = v; }

    // The editor of the active page.
    PartEditor* CurRve() const;
    // The five editors in page order: question, answer, annex, similar, improve.
    QList<PartEditor*> Parts() const;

    // Raised when the active page changes, so the host can point its tools at CurRve().
    TSetRveAction OnSetRveAction;
    // Set by the input module; the item itself never raises it.
    TItemChangeCaptureState OnItemChangeCaptureState;
    // How the item asks the user for a target pack (the save-location dialog); tests replace it.
    std::function<QString()> selectPackId;

    // Controls -------------------------------------------------------------------------------
    QWidget* loCtrlItem;
    QSplitter* split1;
    QLineEdit* txtEdtOriginalCode;
    QSpinBox* spinEdtLevel;
    PickListCombo* cbbDifficulty;
    QLabel* lblQuesType;
    QPushButton* btnEditConst;
    PickListCombo* cbbQuesType;
    QLineEdit* mmoPoint;
    QLineEdit* mmoSrc;
    QPlainTextEdit* mmoDescription;
    QTabWidget* pcQuestionItem;
    QWidget* tsQuestion;
    QWidget* tsAnswer;
    QWidget* tsAnnex;
    QWidget* tsSimilar;
    QWidget* tsImprove;
    PartEditor* rveQuestion;
    PartEditor* rveAnswer;
    PartEditor* rveAnnex;
    PartEditor* rveSimilar;
    PartEditor* rveImprove;
    QMenu* pmQuestion;
    QMenu* pmAnswer;
    QMenu* pmAnnex;
    QMenu* pmSimilar;
    QMenu* pmImprove;
    // US English spelling for the five editors, loaded in the background when spelling is on.
    SpellChecker* rvSpellChkQuestion;

    // The page captions and the stored columns of the five parts, in page order.
    static QStringList partCaptions();
    static QStringList partColumns();

private:
    void buildAttributePanel();
    void buildPages();
    void btnEditConstClick();
    void cbbQuesTypePropertiesChange();
    void pcQuestionItemChange();
    // Spelling marks follow the QuestionSpellCheck setting.
    void rveQuestionSpellingCheck();
    // The spelling menu of the question, answer and annex parts, at a right click on `pos`.
    void pmQuestionPopup(PartEditor* editor, QMenu* menu, const QPoint& pos);
    void loadPart(int index, const QVariant& stored);
    QList<QByteArray> partBlobs() const;
    void insertRow(const QList<QByteArray>& parts, const QDate& today);
    void updateRow(const QList<QByteArray>& parts);
    QVariantList attributeValues() const;
    // Runs `step` on each picture of the part: its image in, the new image out.
    bool transformPictures(PartEditor* Rve, const std::function<QImage(const QImage&)>& step);
    void fail(const QString& text);

    QDateTime FCaptureDate;
    QString FId;
    QString FReason;
    QString FRemark;
    QString FPackId;
    int FQuestionStart = 0;
    QString FQuestionImportFile;
    int FExamTime = 0;

    // The workbench of whitening and resizing: one picture at a time, emptied after each.
    QImage imgTmp;
    // The stored bytes of parts that could not be read, written back unchanged unless the user
    // put something into the emptied part meanwhile.
    QList<QByteArray> m_unreadable;
    QString m_lastError;
    bool m_showSaveErrors = true;
};

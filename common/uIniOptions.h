#pragma once

#include <QReadWriteLock>
#include <QString>
#include <QStringList>

class IniFile;

// Every setting of conf_sv5.ini, once: section, key as written in the file, property name,
// kind and default. The table drives the data members, loading, saving and the lookup by name;
// its order is the order of the file. Defaults are expressions, evaluated at each load (the
// folders follow the program folder).
//   Text and List hold text (List: a pick list in comma-text form, see CommaText.h);
//   Int is written in decimal and read in decimal or "0x" hex; Bool is written "1"/"0";
//   Password is text kept protected in the file (see SecretProtector.h).
#define KX_INI_SETTINGS(X)                                                                         \
    X(System, "ContactInfo", SystemContactInfo, Text, kDefaultContactInfo)                         \
    X(System, "TileTitle", SystemTileTitle, Text, QStringLiteral("教师版"))                        \
    X(System, "Skin", SystemSkin, Text, QStringLiteral("Metropolis.skinres"))                      \
    X(System, "LeftHand", SystemLeftHand, Bool, false)                                             \
    X(System, "WindowState", SystemWindowState, Int, 12)                                           \
    X(System, "LearnPage", SystemLearnPage, Text, QString())                                       \
    X(Const, "Difficulty", ConstDifficulty, List, QStringLiteral("容易,一般,较难,很难,待定"))      \
    X(Const, "ChuCuoYY", ConstChuCuoYY, List,                                                      \
      QStringLiteral("题义不清,概念不清,注意力不集中,没有思路,计算错误"))                          \
    X(Const, "TiXing", ConstTiXing, List, QStringLiteral("填空,解答,选择,计算"))                   \
    X(Const, "NianJi", ConstNianJi, List,                                                          \
      QStringLiteral("小1,小2,小3,小4,小5,小6,初1,初2,初3,初4,高1,高2,高3,托管班"))                \
    X(Const, "XueKe", ConstXueKe, List, QStringLiteral("数学,物理,化学,英语,语文,历史,地理,生物")) \
    X(Const, "XueQi", ConstXueQi, List, QStringLiteral("上学期,寒假,下学期,暑假"))                 \
    X(Const, "CurUserId", ConstCurUserId, Text, QStringLiteral("888888ABCD"))                      \
    X(Const, "CurFenLeiID", ConstCurFenLeiID, Text,                                                \
      QStringLiteral("20150605213108752BB450E8FBEF04"))                                            \
    X(Const, "CurMuLuID", ConstCurMuLuID, Text, QStringLiteral("20150605213110066EDE3B448EDC84"))  \
    X(Const, "CurBianHao", ConstCurBianHao, Text, QStringLiteral("test"))                          \
    X(Const, "CurNianJi", ConstCurNianJi, Text, QStringLiteral("小5"))                             \
    X(Const, "CurXueKe", ConstCurXueKe, Text, QStringLiteral("物理"))                              \
    X(Const, "CurTiXing", ConstCurTiXing, Text, QStringLiteral("填空"))                            \
    X(Const, "CurXueQi", ConstCurXueQi, Text, QStringLiteral("下学期"))                            \
    X(Const, "CurBanJi", ConstCurBanJi, Text, QStringLiteral("小6.2"))                             \
    X(Const, "RuXueFS", ConstRuXueFS, List, QStringLiteral("就近入校,军民共建,外籍人员"))          \
    X(Const, "PiaoBai_WinSize", ConstPiaoBai_WinSize, Int, 30)                                     \
    X(Const, "PiaoBai_Offset", ConstPiaoBai_Offset, Int, 20)                                       \
    X(Const, "EraserWidth", ConstEraserWidth, Int, 3)                                              \
    X(Const, "FontSize", ConstFontSize, Int, 19)                                                   \
    X(Const, "LineWidth", ConstLineWidth, Int, 2)                                                  \
    X(Const, "PenColor", ConstPenColor, Int, 255)                                                  \
    X(Const, "FillRect", ConstFillRect, Bool, false)                                               \
    X(Capture, "Minimize", CaptureMinimize, Bool, true)                                            \
    X(Import, "CurPath", ImportCurPath, Text, programFolder())                                     \
    X(Import, "CurPlanId", ImportCurPlanId, Text, QStringLiteral("abcd"))                          \
    X(Question, "AutoComplete", QuestionAutoComplete, Bool, false)                                 \
    X(Question, "SpellCheck", QuestionSpellCheck, Bool, false)                                     \
    X(Question, "CurImageDir", QuestionCurImageDir, Text, programFolder())                         \
    X(Question, "CurImageFile", QuestionCurImageFile, Text, homeFile("Test.png"))                  \
    X(HotKey, "Capture_Question", HotKeyCapture_Question, Text, QStringLiteral("F2"))              \
    X(HotKey, "Capture_Answer", HotKeyCapture_Answer, Text, QStringLiteral("F3"))                  \
    X(HotKey, "Capture_Annex", HotKeyCapture_Annex, Text, QStringLiteral("F5"))                    \
    X(HotKey, "Capture_Similar", HotKeyCapture_Similar, Text, QStringLiteral("F6"))                \
    X(HotKey, "Capture_Improve", HotKeyCapture_Improve, Text, QStringLiteral("F7"))                \
    X(HotKey, "Capture_CQuestion", HotKeyCapture_CQuestion, Text, QStringLiteral("Ctrl+F2"))       \
    X(HotKey, "Capture_Restore", HotKeyCapture_Restore, Text, QStringLiteral("F4"))                \
    X(HotKey, "DefaultCapture_Question", HotKeyDefaultCapture_Question, Text,                      \
      QStringLiteral("F2"))                                                                        \
    X(HotKey, "DefaultCapture_Answer", HotKeyDefaultCapture_Answer, Text, QStringLiteral("F3"))    \
    X(HotKey, "DefaultCapture_Annex", HotKeyDefaultCapture_Annex, Text, QStringLiteral("F5"))      \
    X(HotKey, "DefaultCapture_Similar", HotKeyDefaultCapture_Similar, Text, QStringLiteral("F6"))  \
    X(HotKey, "DefaultCapture_Improve", HotKeyDefaultCapture_Improve, Text, QStringLiteral("F7"))  \
    X(HotKey, "DefaultCapture_CQuestion", HotKeyDefaultCapture_CQuestion, Text,                    \
      QStringLiteral("Ctrl+F2"))                                                                   \
    X(HotKey, "DefaultCapture_Restore", HotKeyDefaultCapture_Restore, Text, QStringLiteral("F4"))  \
    X(EditImage, "AutoSave", EditImageAutoSave, Bool, true)                                        \
    X(ImportWord, "CurFileDir", ImportWordCurFileDir, Text, programFolder())                       \
    X(ImportWord, "CurQuestionFile:", ImportWordCurQuestionFile, Text, QString())                  \
    X(ImportWord, "CurAnswerFile:", ImportWordCurAnswerFile, Text, homeFile("Test.docx"))          \
    X(ImportWord, "CurTiXing", ImportWordCurTiXing, Text, QStringLiteral("填空"))                  \
    X(Info, "ShowResizeAllImages", InfoShowResizeAllImages, Bool, true)                            \
    X(PublicBank, "CurNianJi", PublicBankCurNianJi, Text, QStringLiteral("小5"))                   \
    X(PublicBank, "CurXueQi", PublicBankCurXueQi, Text, QStringLiteral("下学期"))                  \
    X(PublicBank, "CurXueKe", PublicBankCurXueKe, Text, QStringLiteral("物理"))                    \
    X(PublicBank, "CurCateId", PublicBankCurCateId, Text,                                          \
      QStringLiteral("20150605170040046975B294FC98E4"))                                            \
    X(PublicBank, "CurPackId", PublicBankCurPackId, Text,                                          \
      QStringLiteral("2015060517004210127C96FDDC9964"))                                            \
    X(ExamPaper, "CurNianJi", ExamPaperCurNianJi, Text, QStringLiteral("小4"))                     \
    X(ExamPaper, "CurXueQi", ExamPaperCurXueQi, Text, QStringLiteral("上学期"))                    \
    X(ExamPaper, "CurXueKe", ExamPaperCurXueKe, Text, QStringLiteral("数学"))                      \
    X(ExamPaper, "CurDuration", ExamPaperCurDuration, Int, 90)                                     \
    X(Export, "Question", ExportQuestion, Bool, true)                                              \
    X(Export, "Answer", ExportAnswer, Bool, false)                                                 \
    X(Export, "Annex", ExportAnnex, Bool, false)                                                   \
    X(Export, "Similar", ExportSimilar, Bool, false)                                               \
    X(Export, "Improve", ExportImprove, Bool, false)                                               \
    X(Export, "Range", ExportRange, Int, 10)                                                       \
    X(QuickExport, "XueKe", QuickExportXueKe, Text, QStringLiteral("数学"))                        \
    X(QuickExport, "Content", QuickExportContent, Text, QStringLiteral("题干"))                    \
    X(QuickExport, "DestDir", QuickExportDestDir, Text, programFolder())                           \
    X(RandomTest, "Amount", RandomTestAmount, Int, 10)                                             \
    X(RandomTest, "CateId", RandomTestCateId, Text,                                                \
      QStringLiteral("20150605213108752BB450E8FBEF04"))                                            \
    X(Backup, "LastDate", BackupLastDate, Text, QStringLiteral("test"))                            \
    X(Backup, "DestDir", BackupDestDir, Text, programFolder())                                     \
    X(Backup, "AutoBackup", BackupAutoBackup, Bool, true)                                          \
    X(Backup, "DaysOnce", BackupDaysOnce, Int, 7)                                                  \
    X(DSServer, "Port", DSServerPort, Int, 211)                                                    \
    X(DSServer, "ConPassword", DSServerConPassword, Password, QStringLiteral("test"))              \
    X(DSClient, "ConIP", DSClientConIP, Text, QString())                                           \
    X(DSClient, "ConPassword", DSClientConPassword, Password, QStringLiteral("test"))              \
    X(DSClient, "Port", DSClientPort, Int, 211)                                                    \
    X(DSClient, "SavePassword", DSClientSavePassword, Bool, true)

// The C++ type of each kind of setting.
using KxIniText = QString;
using KxIniList = QString;
using KxIniPassword = QString;
using KxIniInt = int;
using KxIniBool = bool;

// The notebook's settings: one public member per key of conf_sv5.ini, named section + key.
// A new object holds empty, zero and false values (the viewer keeps it so); LoadFromFile gives
// every member the file's value or its default. Changes stay in memory until SaveToFile.
//
// Threads: members belong to the UI thread. The one setting read elsewhere, the data service's
// password, is read there through serverConPassword(); while the service runs, the UI thread
// changes it through setServerConPassword() (or SetTextSetting), never by assignment.
class TIniOptions {
public:
    TIniOptions() = default;
    TIniOptions(const TIniOptions&) = delete;
    TIniOptions& operator=(const TIniOptions&) = delete;

#define KX_INI_MEMBER(section, key, name, kind, def) KxIni##kind name{};
    KX_INI_SETTINGS(KX_INI_MEMBER)
#undef KX_INI_MEMBER

    // Every key in table order, each with its default when missing or invalid; nothing
    // happens without an ini object.
    void LoadSettings(const IniFile* ini);
    // Every key in table order, also those never changed; what could not be written as asked
    // (a password without a key), one Chinese sentence each.
    QStringList SaveSettings(IniFile* ini) const;

    // A missing file gives every default (true). An unreadable one gives the defaults and
    // false; the file itself is moved aside unchanged (lastError() names both files).
    bool LoadFromFile(const QString& fileName);
    // Updates the file in place (other lines stay); false when it could not be written, with
    // the reason in lastError(). The old file then stays as it was. A file that exists but
    // cannot be read is never overwritten. False too when a password could not be sealed: the
    // rest was written, the password was not.
    bool SaveToFile(const QString& fileName);
    // A Chinese message about the last failed load or save, naming the file.
    QString lastError() const {
        return m_lastError;
    }

    // A text, list or password setting by its property name, without regard to case. An
    // unknown name is a mistake of the caller: a warning is logged, the text is empty and
    // nothing is changed.
    QString GetTextSetting(const QString& name) const;
    void SetTextSetting(const QString& name, const QString& value);

    QString serverConPassword() const;
    void setServerConPassword(const QString& value);

    static constexpr int kSectionCount = 17;
    static constexpr int kKeyCount = 86;
    // The unset marker of BackupLastDate and the two passwords.
    static QString unsetMarker() {
        return QStringLiteral("test");
    }

private:
    QString* textMember(const QString& name);

    mutable QReadWriteLock m_lock;
    QString m_lastError;
};

// The program's settings object, created by main() before anything else and destroyed last.
extern TIniOptions* IniOptions;

#pragma once

#include "CenteredToolDialog.h"

#include <QDate>
#include <QStringList>
#include <functional>
#include <memory>

class FloatSpinEdit;
class QAction;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class TPaperPack;

// The question numbers typed into the wrong-numbers box, one value each. They may be separated
// by white space (the ideographic space of Chinese input too), ASCII or full-width commas, "、"
// or "|"; pieces are trimmed and empty ones dropped, so "3, 5" never asks for an empty number.
QStringList splitCuoTiHao(const QString& text);

// "学生错题登记": after an exam, the teacher records one student's score on one paper (a pack
// of the bank, the current one when the dialog opens) and the numbers of the questions the
// student got wrong. Saving copies those paper questions into the student's own bank, into one
// pack per paper under the student's category for the paper's grade, term and subject, and makes
// that pack the student's current one. The student is the program's current student; the
// picker here changes it for the whole program. The dialog stays open for the next student.
class TfrmCuoTiReg : public CenteredToolDialog {
    Q_OBJECT
public:
    explicit TfrmCuoTiReg(QWidget* AOwner = nullptr);
    ~TfrmCuoTiReg() override;

    // The day a registration is dated with; tests fix it.
    static std::function<QDate()> today;

    void InitLayout();
    // Shows the numbers and the score already registered for the student and the paper.
    void SetCuoTi_FenShu();
    // The numbers of the paper questions the student's bank holds copies of, separated by
    // single spaces.
    QString GetCuoTiHao();
    // The registered score, 0 without one.
    double GetFenShu();
    // Saves the score and copies the wrong questions, all in one transaction; shows what
    // happened. True when something was saved.
    bool CuoTiReg();

    const TPaperPack& Paper() const { return *myPack; }

    QLineEdit* btnEdtStudent;
    QLineEdit* btnEdtPaperPack;
    FloatSpinEdit* spinEdtScore;
    QPlainTextEdit* mmoTiHao;
    QPushButton* btnSave;
    QPushButton* btnClose;
    QAction* actSelStudent;
    QAction* actSelPack;
    QAction* actSave;
    QAction* actClose;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // The paper questions copied into the student's bank, as rows of tb_Question.
    struct CopyBuffer {
        QStringList columns;
        QList<QVariantList> rows;
    };

    void buildLayout();
    void actSelStudentExecute();
    void actSelPackExecute();
    void showStudent();

    void saveScore(const QDate& day);
    QString studentCategoryId();
    QString studentPackId(const QString& cateId, const QDate& day);
    void loadPaperQuestions(const QStringList& numbers);
    void makeCopies(const QString& packId, const QDate& day);
    int bufferColumn(const QString& name) const;

    std::unique_ptr<TPaperPack> myPack;
    CopyBuffer memDt1;
};

// The bank navigation's "快速登记错题": the dialog, modal, with `owner` as its owner.
void showCuoTiReg(QWidget* owner);

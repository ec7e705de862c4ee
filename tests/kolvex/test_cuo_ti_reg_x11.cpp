#include "ExamPaperFixture.h"

#include "../support/ModalDialogStep.h"
#include "../support/NotebookUnderX.h"
#include "../support/ScreenUnderX.h"

#include "FloatSpinEdit.h"
#include "LookupCombo.h"
#include "PartDocumentReader.h"
#include "PartItems.h"
#include "TreeList.h"
#include "uCuoTiReg.h"
#include "uFraBank_Nav.h"
#include "uSelStudent.h"

#include <QHBoxLayout>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QStandardPaths>
#include <QTextDocument>
#include <QtTest>

using dataset::Query;
using dataset::SqlCondition;

// The registration as a teacher new to it meets it on a real X server: the bank navigation in a
// window, its "快速登记错题" action opening the dialog, the student found in the picker by pinyin
// initials, score and numbers typed, Ctrl+S; then the dialog opened again for that student.
namespace {
const int kPictureSide = 320;

QString windowOf(const QWidget* w) {
    return QString::number(w->window()->winId());
}
QPoint centreIn(const QWidget* w) {
    return w->mapTo(w->window(), w->rect().center());
}
void clickOn(const QWidget* w) {
    click(windowOf(w), centreIn(w));
}
// Keys follow the pointer on a display without a window manager.
void pointAt(const QWidget* w) {
    const QPoint p = centreIn(w);
    runXdotool({"mousemove", "--window", windowOf(w), QString::number(p.x()), QString::number(p.y())});
}
void typeText(const QString& text) {
    runXdotool({"type", "--delay", "60", text});
}
void pressKey(const QString& key) {
    runXdotool({"key", key});
}

bool shot(const QWidget* w, const QString& name) {
    QTest::qWait(200);
    const QString file = QDir::temp().filePath("kx_cuo_ti_reg_x11_" + name + ".png");
    qInfo() << "screen" << file;
    return w->screen()->grabWindow(0).save(file);
}

struct Bank : paper::Store {
    Bank() : paper::Store({}, kPictureSide) {
        IniOptions->ConstCurFenLeiID = "cP";
        auto* layout = new QHBoxLayout(&host);
        nav = new TfraBank_Nav(&host);
        layout->addWidget(nav);
        TfraBank_Nav::Plugins plugins;
        plugins.registerWrongQuestions = [this] { showCuoTiReg(nav); };
        nav->setPlugins(plugins);
        nav->InitNavLayout();
        host.setWindowTitle("题库");
        host.setGeometry(40, 40, 900, 700);
        host.show();
        nav->GetNavData();
    }
    QWidget host;
    TfraBank_Nav* nav = nullptr;
};

// In the picker: the initials typed into the search box, then Enter.
void pickByInitials(TfrmSelStudent* picker, const QString& initials, bool* picked) {
    QVERIFY(QTest::qWaitForWindowExposed(picker, 15000));
    clickOn(picker->txtEdtSearchStr);
    QTRY_VERIFY_WITH_TIMEOUT(picker->txtEdtSearchStr->hasFocus(), 15000);
    typeText(initials);
    QTRY_COMPARE_WITH_TIMEOUT(picker->qrySel->recordCount(), 1, 15000);
    QVERIFY(shot(picker, "picker"));
    pressKey("Return");
    QTRY_VERIFY_WITH_TIMEOUT(!picker->isVisible(), 15000);
    *picked = true;
}

// Ctrl+F in the dialog and the student found by "zs".
void chooseStudent(TfrmCuoTiReg& d) {
    bool picked = false;
    QObject watcher;
    actOnModalDialog<TfrmSelStudent>(&watcher, [&](TfrmSelStudent* picker) {
        pickByInitials(picker, "zs", &picked);
    });
    clickOn(d.btnEdtStudent);
    pressKey("ctrl+f");
    QTRY_COMPARE_WITH_TIMEOUT(d.btnEdtStudent->text(), QString("张三 初一(1)"), 30000);
    QVERIFY(picked);
    pointAt(d.spinEdtScore);
}

void registerOnScreen(TfrmCuoTiReg& d, ScriptedMessageService& messages, bool* done) {
    QVERIFY(QTest::qWaitForWindowExposed(&d, 15000));
    QCOMPARE(d.btnEdtPaperPack->text(), QString("期中考试"));
    QVERIFY(shot(&d, "open"));
    chooseStudent(d);
    // The focus is on the score, its text selected: typing replaces it.
    QTRY_VERIFY_WITH_TIMEOUT(d.spinEdtScore->hasFocus(), 15000);
    typeText("92.5");
    QTRY_COMPARE_WITH_TIMEOUT(d.spinEdtScore->text(), QString("92.5"), 15000);
    pressKey("Return");
    QTRY_VERIFY_WITH_TIMEOUT(d.mmoTiHao->hasFocus(), 15000);
    typeText("3，5、7");
    QTRY_COMPARE_WITH_TIMEOUT(d.mmoTiHao->toPlainText(), QString("3，5、7"), 15000);
    // Enter starts no new line: what follows it stays on the one line.
    pressKey("Return");
    typeText("、");
    QTRY_COMPARE_WITH_TIMEOUT(d.mmoTiHao->toPlainText(), QString("3，5、7、"), 15000);
    QVERIFY(shot(&d, "filled"));
    pressKey("ctrl+s");
    QTRY_COMPARE_WITH_TIMEOUT(messages.lastText(MessageService::Kind::Information),
                              QString("成功保存！"), 15000);
    clickOn(d.btnClose);
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 15000);
    *done = true;
}

void reopenForTheStudent(TfrmCuoTiReg& d, bool* done) {
    QVERIFY(QTest::qWaitForWindowExposed(&d, 15000));
    chooseStudent(d);
    QTRY_COMPARE_WITH_TIMEOUT(d.mmoTiHao->toPlainText(), QString("3 7 7"), 15000);
    QCOMPARE(d.spinEdtScore->text(), QString("92.5"));
    QVERIFY(shot(&d, "reopened"));
    clickOn(d.btnClose);
    QTRY_VERIFY_WITH_TIMEOUT(!d.isVisible(), 15000);
    *done = true;
}

// The picture of each part of stored question `id`, decoded.
QList<QImage> partPictures(const QString& id) {
    const auto row = OpenSQL("select * from tb_Question where Id=?", {id});
    QList<QImage> pictures;
    for (const char* part : {"question", "answer", "annex", "similarQuestion", "improveQuestion"}) {
        QTextDocument doc;
        if (!PartDocumentReader::load(row->bytes(part), &doc))
            return {};
        for (const PartItem& item : PartItems::list(doc))
            if (item.kind == PartItemKind::Picture)
                pictures << PartItems::picture(doc, item.index)->image().convertToFormat(QImage::Format_RGB32);
    }
    return pictures;
}
} // namespace

class TestCuoTiRegX11 : public QObject {
    Q_OBJECT
private slots:
    void initTestCase() {
        if (QStandardPaths::findExecutable("xdotool").isEmpty())
            QSKIP("xdotool is not installed");
        QVERIFY(mapCharactersForTyping("，、"));
    }

    void aTeacherRegistersWrongQuestions() {
        Bank b;
        QVERIFY(QTest::qWaitForWindowExposed(&b.host, 15000));
        QCOMPARE(IniOptions->ConstCurMuLuID, QString("P"));
        QVERIFY(b.nav->actPack_Reg->isEnabled());
        bool registered = false;
        {
            QObject watcher;
            actOnModalDialog<TfrmCuoTiReg>(&watcher, [&](TfrmCuoTiReg* d) {
                registerOnScreen(*d, b.messages, &registered);
            });
            b.nav->actPack_Reg->trigger();
        }
        QVERIFY(registered);
        QCOMPARE(b.messages.count(MessageService::Kind::Warning) +
                     b.messages.count(MessageService::Kind::Error),
                 0);

        // The student's bank: the category of the paper's grade, term and subject holds the
        // paper's pack of today with questions 3, 7 and 7, their pictures intact.
        const auto pack = OpenSQL("select p.Id, p.Title from tb_Pack p join tb_Category c on c.id = p.cateId"
                                  " where c.uId='s1' and c.NianJi='初1' and c.XueQi='上学期'"
                                  " and c.XueKe='数学'");
        QCOMPARE(pack->recordCount(), 1);
        QCOMPARE(pack->text("Title"),
                 "期中考试_" + TfrmCuoTiReg::today().toString("MMdd_yyyy"));
        const auto copies = OpenSQL("select Id, publicId, OriginalCode from tb_Question where packId=?"
                                    " order by publicId",
                                    {pack->text("Id")});
        QCOMPARE(copies->texts("OriginalCode"), (QStringList{"3", "7", "7"}));
        const QMap<QString, int> seeds{{"q3", 3}, {"q7", 7}, {"q7b", 11}};
        for (copies->first(); !copies->eof(); copies->next()) {
            const QList<QImage> pictures = partPictures(copies->text("Id"));
            QCOMPARE(pictures.size(), 5);
            for (int part = 0; part < 5; ++part)
                QVERIFY(pictures[part] ==
                        paper::questionPicture(seeds[copies->text("publicId")] * 5 + part, kPictureSide));
        }
        QCOMPARE(OpenSQL("select score from tb_Score where uId='s1' and packId='P'")->value("score"),
                 QVariant(92.5));

        // Opened again for that student: what was registered.
        bool reopened = false;
        {
            QObject watcher;
            actOnModalDialog<TfrmCuoTiReg>(&watcher, [&](TfrmCuoTiReg* d) { reopenForTheStudent(*d, &reopened); });
            b.nav->actPack_Reg->trigger();
        }
        QVERIFY(reopened);

        // The student's bank in the navigation, opened where the student now points: the
        // category and the paper's pack with the three questions.
        QCOMPARE(IniOptions->ConstCurUserId, QString("s1"));
        IniOptions->ConstCurFenLeiID = CurStudent->CurCateId();
        IniOptions->ConstCurMuLuID = CurStudent->CurPackId();
        SqlCondition shown;
        QObject::connect(b.nav, &TfraBank_Nav::OnGetQuestions, b.nav,
                         [&](const SqlCondition& condition) { shown = condition; });
        b.nav->GetNavData();
        QCOMPARE(b.nav->lookupExtCategory->currentText(), QString("初一数学"));
        QCOMPARE(b.nav->treeLstMuLu->focusedNode().data().toString(), pack->text("Title"));
        Query listed(b.dm->conMain);
        listed.openWhere("select OriginalCode from tb_Question where %s order by OriginalCode", shown);
        QCOMPARE(listed.texts("OriginalCode"), (QStringList{"3", "7", "7"}));
        QVERIFY(shot(&b.host, "student_bank"));
    }
};

QTEST_MAIN(TestCuoTiRegX11)
#include "test_cuo_ti_reg_x11.moc"

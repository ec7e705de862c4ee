/*
 * Edits one question: a side panel of plain fields and five rich-text parts on tabs, filled from a
 * database row and written back to one. After loading, the widgets themselves hold the current
 * values, and saving reads them back from there. Whatever concerns a part is matched by position:
 * caption, column, editor and kept bytes at the same index belong together.
 * InitQuestionItemLayout() supplies pick lists and style but also empties the parts, so it has to
 * run before a question is loaded. Saving looks the Id up first and from that decides between
 * inserting a row and updating one.
 */
#include "uFraQuestionItem.h"

#include "ExceptionText.h"
#include "ImageLoader.h"
#include "LanczosResampler.h"
#include "LocalThreshold.h"
#include "MessageService.h"
#include "PartEditor.h"
#include "PartItems.h"
#include "PartStyle.h"
#include "PickListCombo.h"
#include "PickListModel.h"
#include "QuestionParts.h"
#include "ShortDateFormat.h"
#include "SpellChecker.h"
#include "uConst.h"
#include "uDmMain.h"
#include "uIniOptions.h"
#include "uRvePublic.h"
#include "uSysParams.h"
#include "uWinPublic.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTextCursor>
#include <QVBoxLayout>

#include <limits>

using dataset::DatabaseError;
using dataset::Transaction;
using dataset::placeholders;

namespace {

// The loops over parts index the editors, the column names and m_unreadable up to this count, so a
// further part needs an entry in each of those lists.
constexpr int kPartCount = 5;
const char* const kQuestionTable = "tb_Question";

QFrame* separator(QWidget* parent) {
    auto* line = new QFrame(parent);
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    return line;
}

// A stored captureDate: "yyyy-MM-dd", optionally followed by a time of day.
QDateTime storedDateTime(const QVariant& value) {
    // A value that already carries a date type converts directly; anything else is read as text.
    if (value.typeId() == QMetaType::QDateTime || value.typeId() == QMetaType::QDate)
        return value.toDateTime();
    return textToDateTime(value.toString());
}

// The order is a contract with attributeValues(), because the SQL binds by position: the third
// name here, lvl, receives the third value there, Level(). A new attribute has to go into both
// lists at the same place.
QStringList attributeColumns() {
    return {QStringLiteral("OriginalCode"), QStringLiteral("description"), QStringLiteral("lvl"),
            QStringLiteral("quesType"),     QStringLiteral("examPoint"),   QStringLiteral("src"),
            QStringLiteral("difficulty")};
}

} // namespace

// The pack chooser is a replaceable function that starts out as the SelectPackId() dialog call;
// Save() and SaveAs() go through it.
TfraQuestionItem::TfraQuestionItem(QWidget* AOwner)
    : QFrame(AOwner), selectPackId([] { return SelectPackId(); }) {
    // One empty entry per part has to exist before anything runs that indexes the list, such as
    // loadPart() or partBlobs().
    for (int i = 0; i < kPartCount; ++i)
        m_unreadable << QByteArray();
    // Created before buildPages(), which hands this one checker to all five editors.
    rvSpellChkQuestion = new SpellChecker(this);
    split1 = new QSplitter(Qt::Horizontal, this);
    split1->setObjectName(QStringLiteral("split1"));
    split1->setChildrenCollapsible(false);
    // The splitter places its children in the order they are added, so the panel becomes index 0
    // and the pages index 1; the stretch factors set in buildPages() count on that.
    buildAttributePanel();
    buildPages();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(split1);
    // Comes last because it writes into widgets that the two builders create.
    InitNewQuestion();
}

// Nothing is deleted by hand: the splitter, the checker and the widgets below them are Qt children
// of this frame and go with it.
TfraQuestionItem::~TfraQuestionItem() = default;

// In the order of Parts(). The captions also name the part in messages about content that cannot
// be read.
QStringList TfraQuestionItem::partCaptions() {
    return {QStringLiteral("原始题干"), QStringLiteral("答案与评析"), QStringLiteral("错误重现"),
            QStringLiteral("同类题"), QStringLiteral("提高题")};
}

QStringList TfraQuestionItem::partColumns() {
    return questionPartColumns();
}

// Everything built here has loCtrlItem as its parent, which ties its lifetime to the splitter's.
void TfraQuestionItem::buildAttributePanel() {
    loCtrlItem = new QWidget(split1);
    loCtrlItem->setObjectName(QStringLiteral("loCtrlItem"));
    auto* column = new QVBoxLayout(loCtrlItem);
    column->setContentsMargins(6, 6, 6, 6);

    auto* rows = new QFormLayout;
    rows->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    txtEdtOriginalCode = new QLineEdit(loCtrlItem);
    spinEdtLevel = new QSpinBox(loCtrlItem);
    // Wide enough for any level a stored question may carry.
    spinEdtLevel->setRange(std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    spinEdtLevel->setValue(1);
    cbbDifficulty = new PickListCombo(loCtrlItem);
    rows->addRow(QStringLiteral("题号"), txtEdtOriginalCode);
    rows->addRow(QStringLiteral("层级"), spinEdtLevel);
    rows->addRow(QStringLiteral("难度"), cbbDifficulty);
    column->addLayout(rows);
    column->addWidget(separator(loCtrlItem));

    auto* typeRow = new QHBoxLayout;
    lblQuesType = new QLabel(QStringLiteral("题型"), loCtrlItem);
    btnEditConst = new QPushButton(QStringLiteral("编辑"), loCtrlItem);
    typeRow->addWidget(lblQuesType);
    typeRow->addStretch();
    typeRow->addWidget(btnEditConst);
    column->addLayout(typeRow);
    cbbQuesType = new PickListCombo(loCtrlItem);
    column->addWidget(cbbQuesType);
    column->addWidget(separator(loCtrlItem));

    // 考点 and 来源 are one-line memos that take no Enter.
    mmoPoint = new QLineEdit(loCtrlItem);
    mmoSrc = new QLineEdit(loCtrlItem);
    column->addWidget(new QLabel(QStringLiteral("考点"), loCtrlItem));
    column->addWidget(mmoPoint);
    column->addWidget(separator(loCtrlItem));
    column->addWidget(new QLabel(QStringLiteral("来源"), loCtrlItem));
    column->addWidget(mmoSrc);
    column->addWidget(separator(loCtrlItem));
    column->addWidget(new QLabel(QStringLiteral("说明"), loCtrlItem));
    mmoDescription = new QPlainTextEdit(loCtrlItem);
    // The stretch of 1 gives the spare height of the panel to the description, while the fields
    // above it keep their natural height.
    column->addWidget(mmoDescription, 1);

    const QList<QPair<QWidget*, const char*>> names{{txtEdtOriginalCode, "txtEdtOriginalCode"},
                                                    {spinEdtLevel, "spinEdtLevel"},
                                                    {cbbDifficulty, "cbbDifficulty"},
                                                    {btnEditConst, "btnEditConst"},
                                                    {cbbQuesType, "cbbQuesType"},
                                                    {mmoPoint, "mmoPoint"},
                                                    {mmoSrc, "mmoSrc"},
                                                    {mmoDescription, "mmoDescription"}};
    for (const auto& [widget, name] : names)
        widget->setObjectName(QLatin1String(name));

    connect(btnEditConst, &QPushButton::clicked, this, &TfraQuestionItem::btnEditConstClick);
    // A user's choice only: loading a question or refilling the list leaves the setting alone.
    connect(cbbQuesType, &QComboBox::activated, this,
            &TfraQuestionItem::cbbQuesTypePropertiesChange);
    split1->addWidget(loCtrlItem);
}

// Builds page, editor and menu for each part in a loop, and only then hands them to the named
// members, so the loop can treat all parts alike.
void TfraQuestionItem::buildPages() {
    pcQuestionItem = new QTabWidget(split1);
    pcQuestionItem->setObjectName(QStringLiteral("pcQuestionItem"));
    const QStringList pageNames{QStringLiteral("tsQuestion"), QStringLiteral("tsAnswer"),
                                QStringLiteral("tsAnnex"), QStringLiteral("tsSimilar"),
                                QStringLiteral("tsImprove")};
    const QStringList editorNames{QStringLiteral("rveQuestion"), QStringLiteral("rveAnswer"),
                                  QStringLiteral("rveAnnex"), QStringLiteral("rveSimilar"),
                                  QStringLiteral("rveImprove")};
    const QStringList menuNames{QStringLiteral("pmQuestion"), QStringLiteral("pmAnswer"),
                                QStringLiteral("pmAnnex"), QStringLiteral("pmSimilar"),
                                QStringLiteral("pmImprove")};
    QList<QWidget*> pages;
    QList<PartEditor*> editors;
    QList<QMenu*> menus;
    for (int i = 0; i < kPartCount; ++i) {
        auto* page = new QWidget(pcQuestionItem);
        page->setObjectName(pageNames[i]);
        auto* editor = new PartEditor(page);
        editor->setObjectName(editorNames[i]);
        auto* pageLayout = new QVBoxLayout(page);
        pageLayout->setContentsMargins(0, 0, 0, 0);
        pageLayout->addWidget(editor);
        auto* menu = new QMenu(editor);
        menu->setObjectName(menuNames[i]);
        pcQuestionItem->addTab(page, partCaptions()[i]);
        pages << page;
        editors << editor;
        menus << menu;
    }
    // These assignments repeat the order of the name lists above; reordering the parts means
    // changing both, as well as Parts() and partCaptions().
    tsQuestion = pages[0], tsAnswer = pages[1], tsAnnex = pages[2], tsSimilar = pages[3],
    tsImprove = pages[4];
    rveQuestion = editors[0], rveAnswer = editors[1], rveAnnex = editors[2],
    rveSimilar = editors[3], rveImprove = editors[4];
    pmQuestion = menus[0], pmAnswer = menus[1], pmAnnex = menus[2], pmSimilar = menus[3],
    pmImprove = menus[4];
    for (int i = 0; i < kPartCount; ++i) {
        PartEditor* editor = editors[i];
        editor->setSpellChecker(rvSpellChkQuestion);
        // The parts 同类题 and 提高题 have no spelling menu, and an empty menu does not appear.
        editor->setContextMenuPolicy(Qt::CustomContextMenu);
        // The custom policy merely emits a signal. Indexes 0 to 2 get a handler; for 3 and 4
        // nothing is connected here, so the editor's standard menu stays away as well.
        if (i < 3) {
            QMenu* menu = menus[i];
            // One handler serves three editors, and the captured pair tells it which editor was
            // clicked and which menu to fill.
            connect(
                editor, &QWidget::customContextMenuRequested, this,
                [this, editor, menu](const QPoint& pos) { pmQuestionPopup(editor, menu, pos); });
        }
    }
    // Connected after the tabs are in place, because adding the first tab already emits
    // currentChanged and would call the handler on a half-built item.
    connect(pcQuestionItem, &QTabWidget::currentChanged, this,
            &TfraQuestionItem::pcQuestionItemChange);
    split1->addWidget(pcQuestionItem);
    // When the window grows, the panel at index 0 keeps its width and the pages at index 1 take
    // the rest.
    split1->setStretchFactor(0, 0);
    split1->setStretchFactor(1, 1);
}

// ---- properties ------------------------------------------------------------------------------

int TfraQuestionItem::Level() const {
    return spinEdtLevel->value();
}
void TfraQuestionItem::SetLevel(int v) {
    spinEdtLevel->setValue(v);
}
QString TfraQuestionItem::QuesType() const {
    return cbbQuesType->currentText();
}
void TfraQuestionItem::SetQuesType(const QString& v) {
    cbbQuesType->setValue(v);
}
QString TfraQuestionItem::Point() const {
    return mmoPoint->text();
}
void TfraQuestionItem::SetPoint(const QString& v) {
    mmoPoint->setText(v);
}
QString TfraQuestionItem::OriginalCode() const {
    return txtEdtOriginalCode->text();
}
void TfraQuestionItem::SetOriginalCode(const QString& v) {
    txtEdtOriginalCode->setText(v);
}
QString TfraQuestionItem::Src() const {
    return mmoSrc->text();
}
void TfraQuestionItem::SetSrc(const QString& v) {
    mmoSrc->setText(v);
}
QString TfraQuestionItem::Difficulty() const {
    return cbbDifficulty->currentText();
}
void TfraQuestionItem::SetDifficulty(const QString& v) {
    cbbDifficulty->setValue(v);
}
QString TfraQuestionItem::Description() const {
    // Trimmed when read, not when set, so the box goes on showing what was typed while the trimmed
    // text is what gets stored.
    return trimBlanksAndControls(mmoDescription->toPlainText());
}
void TfraQuestionItem::SetDescription(const QString& v) {
    mmoDescription->setPlainText(v);
}

// This order defines the part index used throughout: 0 question, 1 answer, 2 annex, 3 similar, 4
// improvement.
QList<PartEditor*> TfraQuestionItem::Parts() const {
    return {rveQuestion, rveAnswer, rveAnnex, rveSimilar, rveImprove};
}

// value() yields nullptr for an index outside the list, which covers a current index of -1;
// callers have to allow for that.
PartEditor* TfraQuestionItem::CurRve() const {
    return Parts().value(pcQuestionItem->currentIndex());
}

// ---- set-up ----------------------------------------------------------------------------------

void TfraQuestionItem::InitNewQuestion() {
    // Gives the item a fresh identity and starting attributes. The part texts, point, source and
    // original code are left alone here; InitQuestionItemLayout() is what empties those.
    FId = NewId();
    // "-1" stands for no pack chosen yet; when Save() is given this value for a question not yet
    // stored, it asks for a pack.
    FPackId = QStringLiteral("-1");
    SetLevel(1);
    // The pick list is attached later, in InitQuestionItemLayout(), so during construction there
    // may be no entry to select.
    if (cbbQuesType->count() > 0)
        cbbQuesType->setCurrentIndex(0);
    SetDescription(dateToText(QDate::currentDate()) + QStringLiteral(" 采集"));
    FExamTime = 0;
}

void TfraQuestionItem::InitQuestionItemLayout(PartStyle* mystyle) {
    // Going back to the first page would otherwise run pcQuestionItemChange() and call the host
    // while the editors are still being set up.
    const QSignalBlocker pageHandler(pcQuestionItem);
    if (dmMain) {
        // The lists go in before the type and the difficulty are set below, so that both values
        // meet a filled list.
        cbbDifficulty->setPickList(dmMain->cbbItemDifficulty);
        cbbQuesType->setPickList(dmMain->cbbItemQuesTypes);
    }
    // Starts a question with the type kept in the settings, which cbbQuesTypePropertiesChange()
    // records, in place of the first entry chosen by InitNewQuestion().
    if (IniOptions)
        SetQuesType(IniOptions->ConstCurTiXing);
    pcQuestionItem->setCurrentWidget(tsQuestion);
    for (PartEditor* editor : Parts()) {
        editor->setShowSpecialCharacters(true);
        editor->setFrameShape(QFrame::NoFrame);
        editor->setPartStyle(mystyle);
        editor->clearPart();
        // Styling and clearing can mark the document as changed. The flag has to mean an edit by
        // the user, since partBlobs() relies on it.
        editor->document()->setModified(false);
    }
    // Bytes kept from an earlier load belong to that content. If they stayed, partBlobs() would
    // hand them out for the part just emptied, because its document counts as unmodified.
    for (QByteArray& stored : m_unreadable)
        stored.clear();
    mmoPoint->clear();
    txtEdtOriginalCode->clear();
    mmoSrc->clear();
    SetDifficulty(QStringLiteral("一般"));
    rveQuestionSpellingCheck();
}

// ---- the store ---------------------------------------------------------------------------------

bool TfraQuestionItem::Exist() {
    // A question from NewId() is not found until its row has been inserted, and this is how Save()
    // tells a new question from a stored one.
    return !OpenSQL(QStringLiteral("select Id from tb_Question where Id = ?"), {FId})->isEmpty();
}

void TfraQuestionItem::LoadData(const QString& iid) {
    const auto row = OpenSQL(QStringLiteral("select * from tb_Question where Id = ?"), {iid});
    // With no such row the item turns into a new question under its own new Id; the requested one
    // is not taken over.
    if (row->isEmpty()) {
        InitNewQuestion();
        return;
    }
    row->first();
    FId = iid;
    SetOriginalCode(row->text(QStringLiteral("OriginalCode")));
    FPackId = row->text(QStringLiteral("packId"));
    SetLevel(row->value(QStringLiteral("lvl")).toInt());
    SetQuesType(row->text(QStringLiteral("quesType")));
    SetDescription(row->text(QStringLiteral("description")));
    SetDifficulty(row->text(QStringLiteral("difficulty")));
    SetPoint(row->text(QStringLiteral("examPoint")));
    SetSrc(row->text(QStringLiteral("src")));
    FReason = row->text(QStringLiteral("Reason"));
    FRemark = row->text(QStringLiteral("Remark"));
    FCaptureDate = storedDateTime(row->value(QStringLiteral("captureDate")));
    const QStringList columns = partColumns();
    for (int i = 0; i < kPartCount; ++i)
        loadPart(i, row->value(columns[i]));
}

// Reads a question from the import database into the widgets; nothing is written until Save().
// Unlike LoadData(), an unknown Id is an error here, not a new question.
void TfraQuestionItem::Load4V4(const QString& iid) {
    const auto row =
        OpenSQL(QStringLiteral("select * from TiMu where TiMuId = ?"), {iid}, dmMain->conImport);
    if (row->isEmpty())
        throw DatabaseError(QStringLiteral("旧版题库中没有编号为 %1 的题目。").arg(iid));
    row->first();
    // The old Id is kept, so if tb_Question already holds a question under it, Save() updates that
    // row and does not add a second one.
    FId = row->text(QStringLiteral("TiMuId"));
    FPackId = row->text(QStringLiteral("JieGouId"));
    SetDescription(row->text(QStringLiteral("Description")));
    SetLevel(row->value(QStringLiteral("ChuCuo")).toInt());
    SetQuesType(row->text(QStringLiteral("TiXing")));
    FRemark = row->text(QStringLiteral("BeiZhu"));
    const QList<PartEditor*> editors = Parts();
    // The old table feeds parts 0 to 2 only; the last two parts receive nothing from it.
    const char* texts[] = {"NeiRong_TiMu", "NeiRong_DaAn", "NeiRong_Annex"};
    const char* pictures[] = {"pic_TiMu", "pic_DaAn", "Pic_Annex"};
    for (int i = 0; i < 3; ++i) {
        const QString text = row->text(QLatin1String(texts[i]));
        if (text.isEmpty())
            continue;
        // Text is added at the end of the document, so whatever the part already holds stays in
        // front of it.
        QTextCursor end(editors[i]->document());
        end.movePosition(QTextCursor::End);
        const PartStyle* style = editors[i]->partStyle();
        // insertText() starts a new paragraph at each line feed, so "a\r\nb" becomes two
        // paragraphs. Without a part style the text gets the default character format.
        end.insertText(QString(text).replace(QStringLiteral("\r\n"), QStringLiteral("\n")),
                       style ? style->charFormat(0) : QTextCharFormat());
    }
    for (int i = 0; i < 3; ++i) {
        const QVariant blob = row->value(QLatin1String(pictures[i]));
        // A missing picture is normal and skipped, whereas one that is present but unreadable ends
        // the import with an exception. Fields and texts are filled in by then, so a caller
        // catching it holds a partly loaded item.
        if (blob.isNull())
            continue;
        QString error;
        const QImage picture = imaging::loadImage(blob.toByteArray(), &error);
        if (picture.isNull())
            throw DatabaseError(QStringLiteral("旧版题目 %1 的“%2”中的图片无法读取：%3")
                                    .arg(iid, partCaptions()[i], error));
        // Drawn into a plain bitmap of its size: palettes and odd pixel formats end here.
        InsertPicture(editors[i]->document(), picture.convertToFormat(QImage::Format_RGB32),
                      NewId(), editors[i]->partStyle());
    }
}

// Takes one of three paths: a null or empty value gives an empty part, readable bytes are loaded,
// and unreadable ones are set aside with a warning. A damaged part therefore does not stop the
// others from loading.
void TfraQuestionItem::loadPart(int index, const QVariant& stored) {
    PartEditor* editor = Parts()[index];
    QTextDocument* doc = editor->document();
    // Cleared first, so bytes kept for a previously loaded question cannot be mistaken for this
    // one's.
    m_unreadable[index].clear();
    const QByteArray blob = stored.toByteArray();
    QString error;
    if (blob.isEmpty()) {
        editor->clearPart();
    } else if (!editor->loadPart(blob, &error)) {
        // Shown empty, and kept as it is stored until the user writes something into it.
        editor->clearPart();
        m_unreadable[index] = blob;
        ShowWarning(QStringLiteral("题目的“%1”无法读取，它保持原样，这里显示为空：%2")
                        .arg(partCaptions()[index], error));
    }
    // Filling or clearing the document may have set the flag; from here on a set flag means that
    // the user has edited the part.
    doc->setModified(false);
}

QList<QByteArray> TfraQuestionItem::partBlobs() const {
    QList<QByteArray> blobs;
    const QList<PartEditor*> editors = Parts();
    for (int i = 0; i < kPartCount; ++i) {
        const QTextDocument* doc = editors[i]->document();
        if (!m_unreadable[i].isEmpty() && !doc->isModified())
            blobs << m_unreadable[i];
        else
            blobs << editors[i]->savePart();
    }
    return blobs;
}

QVariantList TfraQuestionItem::attributeValues() const {
    return {OriginalCode(), Description(), Level(), QuesType(), Point(), Src(), Difficulty()};
}

// The column list and the value list are built in the same sequence: five columns of the row
// itself, the attributes, then the parts.
void TfraQuestionItem::insertRow(const QList<QByteArray>& parts, const QDate& today) {
    const QStringList columns =
        QStringList{QStringLiteral("Id"), QStringLiteral("packId"), QStringLiteral("posId"),
                    QStringLiteral("captureDate"), QStringLiteral("ExamCount")} +
        attributeColumns() + partColumns();
    const QString sql = QStringLiteral("insert into %1 (%2) values (%3)")
                            .arg(QLatin1String(kQuestionTable), columns.join(QStringLiteral(", ")),
                                 placeholders(columns.size()));
    // These pair with Id, packId, posId, captureDate and ExamCount; posId starts out as the
    // question's own Id. The day is passed in so that the row and FCaptureDate agree even if
    // midnight falls in between.
    QVariantList values{FId, FPackId, FId, dateToText(today), FExamTime};
    values << attributeValues();
    for (const QByteArray& part : parts)
        values << part;
    ExecSQL(sql, values);
}

// Writes attributes and parts only. Pack, position, capture date and exam count are not in the
// statement, so saving again neither moves a question nor changes its date.
void TfraQuestionItem::updateRow(const QList<QByteArray>& parts) {
    QStringList assignments;
    for (const QString& column : attributeColumns() + partColumns())
        assignments << column + QStringLiteral(" = ?");
    const QString sql =
        QStringLiteral("update %1 set %2 where Id = ?")
            .arg(QLatin1String(kQuestionTable), assignments.join(QStringLiteral(", ")));
    QVariantList values = attributeValues();
    for (const QByteArray& part : parts)
        values << part;
    // The Id goes last because its placeholder, in the where clause, is the last one in the
    // statement.
    values << FId;
    // A row can disappear between the check in Exist() and this update; the count then is not 1,
    // and the exception skips the commit in Save().
    if (ExecSQL(sql, values) != 1)
        throw DatabaseError(QStringLiteral("这道题已不在题库中，没有保存。"));
}

// Returns false in two distinct cases: when no pack was chosen, m_lastError stays empty, and when
// storing failed, it holds the message.
bool TfraQuestionItem::Save(const QString& iPackId) {
    m_lastError.clear();
    const QString packBefore = FPackId;
    try {
        const bool stored = Exist();
        // The pack passed in matters only for a question not stored yet; a stored one keeps its
        // pack whatever the caller gives.
        if (!stored) {
            FPackId = iPackId;
            if (FPackId == QLatin1String("-1"))
                FPackId = selectPackId ? selectPackId() : QString();
            if (FPackId.isEmpty())
                return false;
        }
        // Every part is made ready before anything is written, so a part that cannot be stored
        // leaves the row as it was.
        const QList<QByteArray> parts = partBlobs();
        const QDate today = QDate::currentDate();
        Transaction transaction(*dmMain->conMain);
        if (stored)
            updateRow(parts);
        else
            insertRow(parts, today);
        transaction.commit();
        // Set after the commit, so a failed insert leaves the old value. The time is midnight
        // because the row records just the day.
        if (!stored)
            FCaptureDate = QDateTime(today, QTime(0, 0));
    } catch (const DatabaseError& error) {
        // The pack was assigned before the write, so both handlers put the earlier one back and
        // the failed attempt leaves no trace in it.
        FPackId = packBefore;
        fail(error.message());
        return false;
    } catch (const std::exception& error) {
        FPackId = packBefore;
        fail(exceptionText(error));
        return false;
    }
    // Reached only once the row is committed; after a failure the flags stay set and the edits
    // still count as unsaved.
    for (PartEditor* editor : Parts())
        editor->document()->setModified(false);
    for (QByteArray& part : m_unreadable)
        part.clear();
    return true;
}

// Stores the current content as a second question. On success the item stands for the copy, so
// later saves go there, and the original row stays as it was last stored.
bool TfraQuestionItem::SaveAs() {
    m_lastError.clear();
    const QString idBefore = FId;
    const QString packBefore = FPackId;
    FPackId = selectPackId ? selectPackId() : QString();
    if (FPackId.isEmpty())
        return false;
    // The new Id is what turns this into a copy: Exist() does not find it, so Save() inserts a row
    // and leaves the original alone.
    FId = NewId();
    if (Save(FPackId))
        return true;
    // Without its old Id back, the next plain save would insert a new question when it should
    // update the original.
    FId = idBefore;
    FPackId = packBefore;
    return false;
}

// The message is recorded even when showing it is switched off, so the reason for a failure is not
// lost.
void TfraQuestionItem::fail(const QString& text) {
    m_lastError = QStringLiteral("题目没有保存：%1").arg(text);
    if (m_showSaveErrors)
        ShowError(m_lastError);
}

// ---- pictures ----------------------------------------------------------------------------------

bool TfraQuestionItem::HasImage() {
    for (PartEditor* editor : Parts())
        if (HasPicture(editor))
            return true;
    return false;
}

// Replaces the pictures of one part in place, one after another. The result is false for a null
// editor or as soon as a step yields no image; pictures handled before that point stay changed.
bool TfraQuestionItem::transformPictures(PartEditor* Rve,
                                         const std::function<QImage(const QImage&)>& step) {
    if (!Rve)
        return false;
    QTextDocument* doc = Rve->document();
    const QList<PartItem> items = PartItems::list(*doc);
    for (const PartItem& item : items) {
        if (item.kind != PartItemKind::Picture)
            continue;
        PartItems::ensureName(doc, item.index);
        const std::optional<PartPicture> picture = PartItems::picture(*doc, item.index);
        // A picture that is missing or cannot be decoded becomes a null image here, which is
        // passed over and does not count as a failure.
        imgTmp = picture ? picture->image() : QImage();
        // Bytes that are no picture stay as they are.
        if (!imgTmp.isNull()) {
            imgTmp = step(imgTmp);
            if (imgTmp.isNull())
                return false;
            PartItems::replaceImage(doc, item.index, imgTmp);
        }
        // Releases the pixels before the next picture is decoded, so that large pictures are not
        // held side by side.
        imgTmp = QImage();
    }
    return true;
}

// Without loaded options the defaults of WhiteningSettings apply.
void TfraQuestionItem::PiaoBaiImg(PartEditor* Rve) {
    imaging::WhiteningSettings settings;
    if (IniOptions) {
        settings.windowSize = IniOptions->ConstPiaoBai_WinSize;
        settings.offset = IniOptions->ConstPiaoBai_Offset;
    }
    transformPictures(Rve, [&](const QImage& image) { return imaging::whiten(image, settings); });
}

void TfraQuestionItem::PiaoBaiAllImg() {
    for (PartEditor* editor : Parts())
        PiaoBaiImg(editor);
}

bool TfraQuestionItem::ResizeImg(int Zoom, PartEditor* Rve) {
    // Refused before any picture is touched, so a wrong percentage changes nothing.
    if (Zoom <= 0) {
        ShowError(QStringLiteral("缩放比例必须大于 0%，现在是 %1%。").arg(Zoom));
        return false;
    }
    QString error;
    const bool done = transformPictures(
        Rve, [&](const QImage& image) { return imaging::resizeByPercent(image, Zoom, &error); });
    // The lambda writes the reason into error by reference. A null editor also gives false but
    // leaves the text empty, and then no message appears.
    if (!done && !error.isEmpty())
        ShowError(error);
    return done;
}

// Stops at the first part that fails, so a Zoom of 0 brings up one message and not five. Parts
// resized before the failure keep their new size; a part without pictures counts as done.
bool TfraQuestionItem::ResizeAllImg(int Zoom) {
    for (PartEditor* editor : Parts())
        if (!ResizeImg(Zoom, editor))
            return false;
    return true;
}

// ---- handlers ----------------------------------------------------------------------------------

void TfraQuestionItem::btnEditConstClick() {
    editSystemParams(this, 2);
}

// Remembers the user's choice in the settings, where InitQuestionItemLayout() picks it up for the
// next item.
void TfraQuestionItem::cbbQuesTypePropertiesChange() {
    if (IniOptions)
        IniOptions->ConstCurTiXing = cbbQuesType->currentText();
}

// Applies the current setting to all parts and can be called again after it changes; a dictionary
// that is ready is not loaded a second time. Without options, spelling marks are off.
void TfraQuestionItem::rveQuestionSpellingCheck() {
    const bool on = IniOptions && IniOptions->QuestionSpellCheck;
    // The dictionary is only worth loading when words are to be marked.
    if (on && !rvSpellChkQuestion->isReady())
        rvSpellChkQuestion->loadFromProgramFolder(AppPath);
    for (PartEditor* editor : Parts())
        editor->setSpellingEnabled(on);
}

void TfraQuestionItem::pmQuestionPopup(PartEditor* editor, QMenu* menu, const QPoint& pos) {
    // A right click puts the caret on the word clicked, unless it lands in the selection.
    const QTextCursor clicked = editor->cursorForPosition(pos);
    const QTextCursor current = editor->textCursor();
    // Both ends count as inside the selection: with 5 to 9 selected, a click at 5 or 9 keeps it,
    // while one at 4 or 10 moves the caret and drops it.
    if (!current.hasSelection() || clicked.position() < current.selectionStart() ||
        clicked.position() > current.selectionEnd())
        editor->setTextCursor(clicked);
    // The caret must be in place by now, since fillSpellingMenu() is given the menu but no
    // position. The click position is relative to the viewport, not the editor's frame, so the
    // viewport does the mapping.
    if (editor->fillSpellingMenu(menu))
        menu->popup(editor->viewport()->mapToGlobal(pos));
}

// Another part is now the one CurRve() returns, so the host is told to point its editing actions
// there; an item without a host callback simply skips this.
void TfraQuestionItem::pcQuestionItemChange() {
    if (OnSetRveAction)
        OnSetRveAction();
}

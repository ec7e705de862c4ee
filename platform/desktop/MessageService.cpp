/*
 * Routes the program's messages, questions, file choices and text prompts through one replaceable
 * service. The convenience calls end in virtual methods, which the widget service answers with
 * modal Qt dialogs and the scripted service answers from queues while recording each request. The
 * current service is a single shared pointer: instance() reads it and falls back to the widget
 * service when it is null. A scripted service installs itself when constructed and puts its
 * predecessor back when destroyed.
 */
#include "MessageService.h"

#include "FileDateProxyModel.h"

#include <QApplication>
#include <QFileDialog>
#include <QInputDialog>
#include <QMessageBox>

namespace {

// Returns a reference to the pointer itself, so install() can assign through it. The pointer does
// not own the service, which must stay alive while it is installed.
MessageService*& installed() {
    static MessageService* service = nullptr;
    return service;
}

// Null when no window of the program is active; the dialog then has no parent.
QWidget* owner() {
    return QApplication::activeWindow();
}

// Qt's own file dialog (never the desktop's: it follows the program's language), shown modally;
// the chosen paths, none when cancelled.
QStringList runFileDialog(QFileDialog::FileMode mode, QFileDialog::AcceptMode accept,
                          const QString& caption, const QString& folder, const QString& filter,
                          QString* selectedFilter) {
    QFileDialog dialog(owner(), caption, folder, filter);
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    dialog.setFileMode(mode);
    dialog.setAcceptMode(accept);
    if (mode == QFileDialog::Directory)
        dialog.setOption(QFileDialog::ShowDirsOnly);
    // The dialog is the proxy's parent and deletes it.
    dialog.setProxyModel(new FileDateProxyModel(&dialog));
    // selectedFilter works both ways: a non-empty value preselects a filter, and the user's choice
    // is written back only on acceptance, so cancelling leaves it unchanged.
    if (selectedFilter && !selectedFilter->isEmpty())
        dialog.selectNameFilter(*selectedFilter);
    if (dialog.exec() != QDialog::Accepted)
        return {};
    if (selectedFilter)
        *selectedFilter = dialog.selectedNameFilter();
    return dialog.selectedFiles();
}

} // namespace

MessageService& MessageService::instance() {
    if (installed())
        return *installed();
    // Built on the first call that finds nothing installed, then kept for the rest of the run.
    static WidgetMessageService widgets;
    return widgets;
}

// Hands back the previous service so that the caller can restore it later. Installing null brings
// the widget service back.
MessageService* MessageService::install(MessageService* service) {
    MessageService* before = installed();
    installed() = service;
    return before;
}

QString MessageService::errorCaption() {
    return QStringLiteral("错误");
}

QString MessageService::noticeCaption() {
    return QStringLiteral("提示");
}

void MessageService::showError(const QString& text, const QString& caption) {
    // The virtual method takes the caption before the text, the reverse of this call's order.
    message(Kind::Error, caption, text);
}

void MessageService::showWarning(const QString& text, const QString& caption) {
    message(Kind::Warning, caption, text);
}

void MessageService::showInformation(const QString& text, const QString& caption) {
    message(Kind::Information, caption, text);
}

bool MessageService::askYesNo(const QString& text, const QString& caption) {
    return question(caption, text);
}

// Strips every code unit up to 0x20 from both ends, so tabs and line breaks go as well as spaces,
// while those inside the text stay. For " a b\n" begin stops at 1 and end at 4, leaving "a b".
// Text of blanks alone ends with begin equal to end and gives an empty string.
QString trimBlanksAndControls(const QString& text) {
    qsizetype begin = 0;
    qsizetype end = text.size();
    while (begin < end && text.at(begin).unicode() <= 0x20)
        ++begin;
    while (end > begin && text.at(end - 1).unicode() <= 0x20)
        --end;
    return text.mid(begin, end - begin);
}

// ---- WidgetMessageService

void WidgetMessageService::message(Kind kind, const QString& caption, const QString& text) {
    QMessageBox::Icon icon = QMessageBox::Information;
    if (kind == Kind::Error)
        icon = QMessageBox::Critical;
    else if (kind == Kind::Warning)
        icon = QMessageBox::Warning;
    QMessageBox box(icon, caption, text, QMessageBox::Ok, owner());
    box.exec();
}

bool WidgetMessageService::question(const QString& caption, const QString& text) {
    QMessageBox box(QMessageBox::Warning, caption, text, QMessageBox::Yes | QMessageBox::No,
                    owner());
    box.setDefaultButton(QMessageBox::Yes);
    // Any result other than Yes counts as no, while Enter accepts because Yes is the default
    // button.
    return box.exec() == QMessageBox::Yes;
}

QString WidgetMessageService::getOpenFileName(const QString& caption, const QString& folder,
                                              const QString& filter, QString* selectedFilter) {
    // value(0) yields an empty string for the empty list of a cancelled dialog, so callers test
    // for emptiness.
    return runFileDialog(QFileDialog::ExistingFile, QFileDialog::AcceptOpen, caption, folder,
                         filter, selectedFilter)
        .value(0);
}

QStringList WidgetMessageService::getOpenFileNames(const QString& caption, const QString& folder,
                                                   const QString& filter) {
    return runFileDialog(QFileDialog::ExistingFiles, QFileDialog::AcceptOpen, caption, folder,
                         filter, nullptr);
}

QString WidgetMessageService::getSaveFileName(const QString& caption, const QString& folder,
                                              const QString& filter, QString* selectedFilter) {
    return runFileDialog(QFileDialog::AnyFile, QFileDialog::AcceptSave, caption, folder, filter,
                         selectedFilter)
        .value(0);
}

QString WidgetMessageService::getExistingDirectory(const QString& caption, const QString& folder) {
    return runFileDialog(QFileDialog::Directory, QFileDialog::AcceptOpen, caption, folder, {},
                         nullptr)
        .value(0);
}

QString WidgetMessageService::inputText(const QString& caption, const QString& hint,
                                        const QString& initial) {
    // A prompt set here replaces the dialog, and its answer is returned as it is, without
    // trimming.
    if (m_prompt)
        return m_prompt(caption, hint, initial);
    bool ok = false;
    const QString text =
        QInputDialog::getText(owner(), caption, hint, QLineEdit::Normal, initial, &ok);
    // Cancelling and entering only blanks both come back empty, so a caller cannot tell them apart
    // by isEmpty().
    return ok ? trimBlanksAndControls(text) : QString();
}

// ---- ScriptedMessageService

ScriptedMessageService::ScriptedMessageService() : m_previous(MessageService::install(this)) {}

// Restores what the constructor found, so nested instances must be destroyed in reverse order of
// creation; otherwise the shared pointer could go back to a service that is already gone.
ScriptedMessageService::~ScriptedMessageService() {
    MessageService::install(m_previous);
}

int ScriptedMessageService::count(Kind kind) const {
    int n = 0;
    for (const Record& r : records)
        n += r.kind == kind ? 1 : 0;
    return n;
}

// Searches from the newest record backwards and gives an empty string when none is of that kind.
QString ScriptedMessageService::lastText(Kind kind) const {
    for (auto it = records.crbegin(); it != records.crend(); ++it)
        if (it->kind == kind)
            return it->text;
    return {};
}

// Drops records and unused answers alike, but the service stays installed.
void ScriptedMessageService::clear() {
    records.clear();
    yesNoAnswers.clear();
    fileAnswers.clear();
    fileListAnswers.clear();
    textAnswers.clear();
}

void ScriptedMessageService::message(Kind kind, const QString& caption, const QString& text) {
    records.append({kind, caption, text});
}

bool ScriptedMessageService::question(const QString& caption, const QString& text) {
    records.append({Kind::Question, caption, text});
    // Answers are used up in the order they were queued; once the queue is empty, each question is
    // answered no.
    return yesNoAnswers.isEmpty() ? false : yesNoAnswers.dequeue();
}

QString ScriptedMessageService::nextFile(Kind kind, const QString& caption, const QString& folder) {
    // The folder goes into the record's text field, so lastText() for a file request returns the
    // starting folder.
    records.append({kind, caption, folder});
    return fileAnswers.isEmpty() ? QString() : fileAnswers.dequeue();
}

// The filter is ignored and selectedFilter is left untouched. Open, save and folder requests share
// one answer queue, so answers must be queued in the order of the calls, whatever their kind.
QString ScriptedMessageService::getOpenFileName(const QString& caption, const QString& folder,
                                                const QString&, QString*) {
    return nextFile(Kind::OpenFile, caption, folder);
}

QStringList ScriptedMessageService::getOpenFileNames(const QString& caption, const QString& folder,
                                                     const QString&) {
    records.append({Kind::OpenFiles, caption, folder});
    // Each call takes one whole list from a queue of its own; an empty queue acts like a cancelled
    // dialog.
    return fileListAnswers.isEmpty() ? QStringList() : fileListAnswers.dequeue();
}

QString ScriptedMessageService::getSaveFileName(const QString& caption, const QString& folder,
                                                const QString&, QString*) {
    return nextFile(Kind::SaveFile, caption, folder);
}

QString ScriptedMessageService::getExistingDirectory(const QString& caption,
                                                     const QString& folder) {
    return nextFile(Kind::Folder, caption, folder);
}

QString ScriptedMessageService::inputText(const QString& caption, const QString& hint,
                                          const QString&) {
    // The hint is recorded as the text, and the initial value is ignored. The answer is trimmed as
    // typed input is, so a queued " x " comes back as "x".
    records.append({Kind::Text, caption, hint});
    return textAnswers.isEmpty() ? QString() : trimBlanksAndControls(textAnswers.dequeue());
}

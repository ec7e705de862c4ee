#pragma once

#include <QList>
#include <QQueue>
#include <QString>
#include <QStringList>

#include <functional>

// Every message box, file or folder dialog and one-line text prompt of the programs goes through
// the installed MessageService, so that tests can replace the modal windows by scripted answers.
//
//   MessageService::instance().showError("…");               // what the programs call
//   ScriptedMessageService messages;                          // what a test declares instead
//   messages.yesNoAnswers << true;
class MessageService {
public:
    enum class Kind {
        Error,
        Warning,
        Information,
        Question,
        OpenFile,
        OpenFiles,
        SaveFile,
        Folder,
        Text
    };

    virtual ~MessageService() = default;

    // The installed service; a widget-based one when nothing was installed.
    static MessageService& instance();
    // Installs `service` (not owned; nullptr goes back to the widget-based one) and returns the
    // one installed before.
    static MessageService* install(MessageService* service);

    void showError(const QString& text, const QString& caption = errorCaption());
    void showWarning(const QString& text, const QString& caption = noticeCaption());
    void showInformation(const QString& text, const QString& caption = noticeCaption());
    // True when the user answered Yes.
    bool askYesNo(const QString& text, const QString& caption = noticeCaption());

    // The dialogs give an empty text (or list) when the user cancels.
    virtual QString getOpenFileName(const QString& caption, const QString& folder,
                                    const QString& filter, QString* selectedFilter = nullptr) = 0;
    virtual QStringList getOpenFileNames(const QString& caption, const QString& folder,
                                         const QString& filter) = 0;
    virtual QString getSaveFileName(const QString& caption, const QString& folder,
                                    const QString& filter, QString* selectedFilter = nullptr) = 0;
    virtual QString getExistingDirectory(const QString& caption, const QString& folder) = 0;
    // A one-line text prompt: the trimmed text on confirm, empty on cancel.
    virtual QString inputText(const QString& caption, const QString& hint,
                              const QString& initial) = 0;

    static QString errorCaption();
    static QString noticeCaption();

protected:
    virtual void message(Kind kind, const QString& caption, const QString& text) = 0;
    virtual bool question(const QString& caption, const QString& text) = 0;
};

// Installs a service for its own lifetime, then puts the one before back.
class MessageServiceInstallation {
public:
    explicit MessageServiceInstallation(MessageService& service)
        : m_previous(MessageService::install(&service)) {}
    ~MessageServiceInstallation() { MessageService::install(m_previous); }
    MessageServiceInstallation(const MessageServiceInstallation&) = delete;
    MessageServiceInstallation& operator=(const MessageServiceInstallation&) = delete;

private:
    MessageService* m_previous;
};

// The real windows: modal boxes owned by the active window, Qt's file dialogs, and the text
// prompt dialog the program registers (a plain input dialog when none was registered).
class WidgetMessageService : public MessageService {
public:
    using TextPrompt =
        std::function<QString(const QString& caption, const QString& hint, const QString& initial)>;

    explicit WidgetMessageService(TextPrompt prompt = {}) : m_prompt(std::move(prompt)) {}

    QString getOpenFileName(const QString& caption, const QString& folder, const QString& filter,
                            QString* selectedFilter = nullptr) override;
    QStringList getOpenFileNames(const QString& caption, const QString& folder,
                                 const QString& filter) override;
    QString getSaveFileName(const QString& caption, const QString& folder, const QString& filter,
                            QString* selectedFilter = nullptr) override;
    QString getExistingDirectory(const QString& caption, const QString& folder) override;
    QString inputText(const QString& caption, const QString& hint, const QString& initial) override;

protected:
    void message(Kind kind, const QString& caption, const QString& text) override;
    bool question(const QString& caption, const QString& text) override;

private:
    TextPrompt m_prompt;
};

// For tests: installs itself for its lifetime, records every box and dialog, and answers from the
// queues the test fills. It never blocks: an empty queue answers No, cancel or an empty text (and
// the request is still recorded, so a test sees an unexpected question).
class ScriptedMessageService : public MessageService {
public:
    struct Record {
        Kind kind;
        QString caption;
        QString text; // the message, the prompt's hint, or the dialog's folder
    };

    ScriptedMessageService();
    ~ScriptedMessageService() override;
    ScriptedMessageService(const ScriptedMessageService&) = delete;
    ScriptedMessageService& operator=(const ScriptedMessageService&) = delete;

    QQueue<bool> yesNoAnswers;
    QQueue<QString> fileAnswers; // open, save and folder dialogs, in the order asked
    QQueue<QStringList> fileListAnswers;
    QQueue<QString> textAnswers; // returned as the prompt dialog would: trimmed
    QList<Record> records;

    int count(Kind kind) const;
    // The text of the last record of that kind (empty when there is none).
    QString lastText(Kind kind) const;
    void clear();

    QString getOpenFileName(const QString& caption, const QString& folder, const QString& filter,
                            QString* selectedFilter = nullptr) override;
    QStringList getOpenFileNames(const QString& caption, const QString& folder,
                                 const QString& filter) override;
    QString getSaveFileName(const QString& caption, const QString& folder, const QString& filter,
                            QString* selectedFilter = nullptr) override;
    QString getExistingDirectory(const QString& caption, const QString& folder) override;
    QString inputText(const QString& caption, const QString& hint, const QString& initial) override;

protected:
    void message(Kind kind, const QString& caption, const QString& text) override;
    bool question(const QString& caption, const QString& text) override;

private:
    QString nextFile(Kind kind, const QString& caption, const QString& folder);
    MessageService* m_previous;
};

// Removes leading and trailing blanks and control characters (everything up to U+0020), as the
// text prompt does with what the user typed.
QString trimBlanksAndControls(const QString& text);

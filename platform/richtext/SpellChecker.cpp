/*
 * Loads a Hunspell dictionary on a worker thread and answers spelling questions from it. The
 * worker returns a raw pointer, which the watcher's finished handler takes into m_hunspell before
 * it sets m_ready and emits ready().
 */
#include "SpellChecker.h"

#include <QFile>
#include <QTextStream>
#include <QThread>
#include <QtConcurrent>

#include <hunspell/hunspell.hxx>

namespace {

// The caller owns the result, which is nullptr when either main file is missing. A missing user
// list is no failure. Its words are added in memory only.
Hunspell* loadDictionary(const QString& dic, const QString& aff, const QString& userDic) {
    if (!QFile::exists(dic) || !QFile::exists(aff))
        return nullptr;
    auto* h = new Hunspell(QFile::encodeName(aff).constData(), QFile::encodeName(dic).constData());
    QFile words(userDic);
    if (words.open(QIODevice::ReadOnly | QIODevice::Text)) {
        QTextStream in(&words);
        while (!in.atEnd()) {
            const QString word = in.readLine().trimmed();
            if (!word.isEmpty())
                h->add(word.toStdString());
        }
    }
    return h;
}

} // namespace

SpellChecker::SpellChecker(QObject* parent) : QObject(parent) {
    connect(&m_watcher, &QFutureWatcher<Hunspell*>::finished, this, [this] {
        m_hunspell.reset(m_watcher.result());
        m_ready = true;
        emit ready();
    });
}

SpellChecker::~SpellChecker() {
    // A load still running has not reached the handler that would own its dictionary, so it is
    // deleted here.
    if (m_watcher.isRunning()) {
        m_watcher.waitForFinished();
        delete m_watcher.result();
    }
}

void SpellChecker::load(const QString& dicFile, const QString& affFile,
                        const QString& userDicFile) {
    // On a second load the old dictionary keeps answering until the new one replaces it.
    m_ready = false;
    m_watcher.setFuture(QtConcurrent::run(loadDictionary, dicFile, affFile, userDicFile));
}

void SpellChecker::loadFromProgramFolder(const QString& programFolder) {
    const QString custom = programFolder + QStringLiteral("custom/");
    load(custom + QStringLiteral("en_US.dic"), custom + QStringLiteral("en_US.aff"),
         custom + QStringLiteral("User.dic"));
}

bool SpellChecker::waitUntilReady(int msecs) {
    QDeadlineTimer deadline(msecs);
    while (!m_ready && !deadline.hasExpired()) {
        // m_ready is set by a handler that runs from the event loop, so sleeping alone would only
        // run into the deadline.
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        if (!m_ready)
            QThread::msleep(2);
    }
    return m_ready;
}

bool SpellChecker::isKnown(const QString& word) const {
    if (!m_hunspell)
        return true;
    return m_hunspell->spell(word.toStdString());
}

QStringList SpellChecker::suggestions(const QString& word) const {
    QStringList out;
    if (!m_hunspell)
        return out;
    for (const std::string& s : m_hunspell->suggest(word.toStdString()))
        out << QString::fromStdString(s);
    return out;
}

bool SpellChecker::isCheckable(const QString& word) {
    if (word.size() < 2)
        return false;
    for (int i = 0; i < word.size(); ++i) {
        const QChar c = word[i];
        const bool letter = (c >= u'a' && c <= u'z') || (c >= u'A' && c <= u'Z');
        // "don't" passes, while "'tis" and "dogs'" do not.
        const bool innerApostrophe = c == u'\'' && i > 0 && i + 1 < word.size();
        if (!letter && !innerApostrophe)
            return false;
    }
    return true;
}

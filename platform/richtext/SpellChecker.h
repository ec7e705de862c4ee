#pragma once

#include <QFutureWatcher>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class Hunspell;

// US English spelling with Hunspell: a word file, an affix file and the user's own word list (one
// word a line), loaded on a background thread. Until the dictionary is ready every word counts as
// known, so nothing is marked by mistake while it loads.
class SpellChecker : public QObject {
    Q_OBJECT
public:
    explicit SpellChecker(QObject* parent = nullptr);
    ~SpellChecker() override;

    // Starts loading; `ready` follows (also when a file is missing: then nothing is ever marked).
    void load(const QString& dicFile, const QString& affFile, const QString& userDicFile);
    // The files of the program folder: custom/en_US.dic, custom/en_US.aff, custom/User.dic.
    void loadFromProgramFolder(const QString& programFolder);
    bool waitUntilReady(int msecs = 30000);

    bool isReady() const { return m_ready; }
    bool isKnown(const QString& word) const;
    // In the checker's own order.
    QStringList suggestions(const QString& word) const;

    // Words worth checking: runs of Latin letters with inner apostrophes, two letters or more.
    static bool isCheckable(const QString& word);

signals:
    void ready();

private:
    std::unique_ptr<Hunspell> m_hunspell;
    QFutureWatcher<Hunspell*> m_watcher;
    bool m_ready = false;
};

#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QString>

// The list numbering of a DOCX package (numbering.xml): the levels of each abstract list, the
// lists that use them with their start overrides, and the counters that give each numbered
// paragraph, in document order, the label Word shows in front of it.
class DocxNumbering {
public:
    struct Level {
        QString format = QStringLiteral("decimal"); // numFmt
        QString text = QStringLiteral("%1.");       // lvlText
        int start = 1;
        int restartAfter = -1; // lvlRestart - 1: restarts after that level; -1 after any higher
        bool legal = false;    // isLgl: every number of the label in decimal
    };

    // False with a Chinese message for damaged XML; an empty text reads as no numbering.
    bool load(const QByteArray& xml, QString* error);

    // The label of the next paragraph of list `numId` at level `ilvl`, counting it; empty for a
    // list that does not exist or is switched off (numId 0).
    QString next(int numId, int ilvl);

    // A number in the list format of a level ("decimal", "chineseCounting", "lowerLetter", ...).
    static QString formatNumber(int n, const QString& format);

private:
    struct List {
        int abstractId = -1;
        QHash<int, int> startOverrides;
        QList<int> counters; // per level; 0 while the level has not been used
        bool overridesApplied = false;
    };
    const Level* level(const List& list, int ilvl) const;

    QHash<int, QList<Level>> m_abstracts;
    QHash<int, List> m_lists;
};

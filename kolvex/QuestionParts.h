#pragma once

#include <QStringList>

// The stored columns of a question's five parts, in page order (question, answer and analysis,
// reproduced error, similar question, improvement question).
inline const QStringList& questionPartColumns() {
    static const QStringList columns = {QStringLiteral("question"), QStringLiteral("answer"),
                                        QStringLiteral("annex"), QStringLiteral("similarQuestion"),
                                        QStringLiteral("improveQuestion")};
    return columns;
}

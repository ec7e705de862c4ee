#pragma once

// The style sheet the notebook ships and starts with.

#include <QFile>
#include <QString>
#include <QtGlobal>

inline QString builtInSkin() {
    QFile file(QStringLiteral(KX_SOURCE_DIR "/resources/skins/Metropolis.qss"));
    if (!file.open(QIODevice::ReadOnly))
        qFatal("the built-in skin is missing");
    return QString::fromUtf8(file.readAll());
}

#pragma once

#include <QString>

// Commands to the two companion programs in the program folder. A missing companion is started
// (except for a close command) and waited for, within a bound; nothing is reported to the caller.
// Safe to call from any thread.

// To the image viewer Miravel: a picture's full path, or "Close".
void SendText(const QString& text);
// To the upload server Tundrel: "show" or "close".
void SendText2Svr(const QString& text);

// A companion program and how its receiver is found.
struct Companion {
    QString windowClass;
    QString caption; // empty: found by its window class alone
    QString program; // file name in the program folder
};

Companion viewerCompanion();
Companion uploadServerCompanion();

struct CompanionWaits {
    int startMs = 10000; // for a started companion's receiver to appear
    int pollMs = 100;    // between two searches
    int connectMs = 1000;
    int acknowledgeMs = 10000;
};

// The routine behind both senders; true when the command was delivered and acknowledged.
bool sendToCompanion(const Companion& companion, const QString& text,
                     const CompanionWaits& waits = {});

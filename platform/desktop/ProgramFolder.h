#pragma once

#include <QString>

// The program folder: the folder that holds the three executables and the files they keep
// beside them (settings, store, layouts, custom/, temp/). Always ends with "/".
class ProgramFolder {
public:
    static QString path();
    // Tests and tools run the programs against a folder of their own.
    static void overridePath(const QString& folder);
    static QString file(const QString& name) { return path() + name; }

private:
    static QString& overridden();
};

#pragma once

#include <QString>

// The product version of the notebook's program files. Linux programs carry no version
// resource, so the version is the one the build compiled in (the project version); it belongs to
// the running program's own file only.
class TVersion {
public:
    // The product version of `FileName`: the compiled-in version when it names the running
    // program, empty for any other file (as for a file without a version resource).
    static QString GetFileVersion(const QString& FileName);
    // The version compiled into this build.
    static QString ProductVersion();
};

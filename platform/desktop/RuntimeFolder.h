#pragma once

#include <QString>

// The folder where the programs' local sockets (instance claims, command channels) live. It must
// be the user's alone: another local user who could create names in it could listen first under
// the programs' names.
class RuntimeFolder {
public:
    // $XDG_RUNTIME_DIR when it is set and a folder. Otherwise "kx-<uid>" in the temporary folder,
    // created with mode 0700 when missing. Empty when that folder exists but is not the user's
    // private folder (another owner, wider modes, not a folder or a link): nothing is created,
    // reached or listened on then.
    static QString path();

    // Whether `folder` is a folder (not a link) owned by the effective user that nobody else may
    // enter or write.
    static bool isPrivate(const QString& folder);
};

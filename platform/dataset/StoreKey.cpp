/*
 * Takes the store key from the environment first; a variable set to empty counts as unset.
 */
#include "StoreKey.h"

#include <QtGlobal>

namespace dataset {

QString storeKey() {
    const QString fromEnvironment = qEnvironmentVariable("KOLVEX_STORE_KEY");
    if (!fromEnvironment.isEmpty())
        return fromEnvironment;
    return QStringLiteral("quillmar5097126450917264503972164");
}

} // namespace dataset

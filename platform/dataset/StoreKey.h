#pragma once

#include <QString>

namespace dataset {

// The key of the question store. It is a setting of the installation, read from the environment
// variable KOLVEX_STORE_KEY; without it, the long-standing default applies so that existing
// stores keep opening. It is never logged or shown.
QString storeKey();

} // namespace dataset

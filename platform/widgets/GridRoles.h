#pragma once

#include <Qt>

// Header roles a data model may answer so that grids find its columns by field name even when
// the header shows a label.
namespace GridRoles {
constexpr int kFieldNameRole = Qt::UserRole + 100;
}

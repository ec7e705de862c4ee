/*
 * Translates between column kinds and the type names used in XML rowset files. Several names read
 * as one kind but each kind writes a single name, so a column read as "i4" gets Int and is written
 * as "int".
 */
#include "RowsetColumn.h"

#include <QList>
#include <QStringList>

namespace dataset {

QString RowsetColumn::typeName(Type type) {
    switch (type) {
    case Type::Int:
        return QStringLiteral("int");
    case Type::Float:
        return QStringLiteral("float");
    case Type::DateTime:
        return QStringLiteral("dateTime");
    case Type::Binary:
        return QStringLiteral("bin.hex");
    case Type::String:
        break;
    }
    return QStringLiteral("string");
}

// The match is exact, case included, so "Int" is refused. *type is written only on a match; after
// false it still holds what the caller put there.
bool RowsetColumn::typeOf(const QString& name, Type* type) {
    static const QList<std::pair<QStringList, Type>> kinds = {
        {{QStringLiteral("string")}, Type::String},
        {{QStringLiteral("int"), QStringLiteral("i1"), QStringLiteral("i2"), QStringLiteral("i4"),
          QStringLiteral("i8"), QStringLiteral("ui1"), QStringLiteral("ui2"), QStringLiteral("ui4"),
          QStringLiteral("ui8")},
         Type::Int},
        {{QStringLiteral("float"), QStringLiteral("r4"), QStringLiteral("r8"),
          QStringLiteral("number")},
         Type::Float},
        {{QStringLiteral("dateTime")}, Type::DateTime},
        {{QStringLiteral("bin.hex")}, Type::Binary},
    };
    for (const auto& [names, kind] : kinds) {
        if (names.contains(name)) {
            *type = kind;
            return true;
        }
    }
    return false;
}

} // namespace dataset

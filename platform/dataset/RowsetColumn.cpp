#include "RowsetColumn.h"

#include <QList>
#include <QStringList>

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

bool RowsetColumn::typeOf(const QString& name, Type* type) {
    static const QList<std::pair<QStringList, Type>> kinds = {
        {{"string"}, Type::String},
        {{"int", "i1", "i2", "i4", "i8", "ui1", "ui2", "ui4", "ui8"}, Type::Int},
        {{"float", "r4", "r8", "number"}, Type::Float},
        {{"dateTime"}, Type::DateTime},
        {{"bin.hex"}, Type::Binary},
    };
    for (const auto& [names, kind] : kinds) {
        if (names.contains(name)) {
            *type = kind;
            return true;
        }
    }
    return false;
}

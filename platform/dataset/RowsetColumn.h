#pragma once

#include <QString>

namespace dataset {

// One column of an XML rowset file, with the value kinds the files carry.
struct RowsetColumn {
    enum class Type { String, Int, Float, DateTime, Binary };

    QString name;
    Type type = Type::String;
    // For texts and binary values: the longest value the column holds, as the schema states it.
    qint64 maxLength = 0;

    // The format's name of a kind ("string", "int", "float", "dateTime", "bin.hex").
    static QString typeName(Type type);
    // The kind of a format type name, the other integer and real types included; false for a
    // kind the store cannot keep.
    static bool typeOf(const QString& name, Type* type);
};

} // namespace dataset

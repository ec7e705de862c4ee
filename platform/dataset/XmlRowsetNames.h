#pragma once

#include <QString>

// The namespaces of persisted-recordset XML; readers match them by URI, never by prefix.
namespace dataset::XmlRowsetNames {
inline const QString kSchemaNs = QStringLiteral("uuid:BDC6E3F0-6DA3-11d1-A2A3-00AA00C14882");
inline const QString kDataTypeNs = QStringLiteral("uuid:C2F41010-65B3-11d1-A29F-00AA00C14882");
inline const QString kRowsetNs = QStringLiteral("urn:schemas-microsoft-com:rowset");
inline const QString kRowNs = QStringLiteral("#RowsetSchema");
} // namespace dataset::XmlRowsetNames

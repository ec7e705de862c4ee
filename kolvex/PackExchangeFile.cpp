/*
 * Moves the questions of one pack between tb_Question and an XML rowset file. Writing streams the
 * selected rows through a rowset writer, with one column list setting both the select and the
 * file's schema. Reading takes the schema first, then lets appendRows pull rows from a callback
 * that sets id and pack and checks the parts. Both end in a commit, of the file or of the
 * transaction, so an exception on the way skips it.
 */
#include "PackExchangeFile.h"

#include "BatchAppend.h"
#include "Connection.h"
#include "DatabaseError.h"
#include "PartDocumentReader.h"
#include "QuestionParts.h"
#include "Statement.h"
#include "Transaction.h"
#include "XmlRowsetReader.h"
#include "XmlRowsetWriter.h"

#include <QFile>
#include <QSaveFile>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::RowsetColumn;
using dataset::Statement;
using dataset::Transaction;
using dataset::XmlRowsetReader;
using dataset::XmlRowsetWriter;
using dataset::appendRows;

namespace {

const QString kQuestionTable = QStringLiteral("tb_Question");
// Texts of the store have no declared length; the format wants one.
constexpr qint64 kLongValue = 2147483647;

// Case is ignored, so a file that spells a column differently still matches; -1 means there is
// none.
qsizetype indexOf(const QStringList& names, const QString& name) {
    for (qsizetype i = 0; i < names.size(); ++i) {
        if (names[i].compare(name, Qt::CaseInsensitive) == 0)
            return i;
    }
    return -1;
}

// The column's place among `names`, which gains it when the file lacks it.
qsizetype ensureColumn(QStringList& names, const QString& name) {
    const qsizetype found = indexOf(names, name);
    if (found >= 0)
        return found;
    names << name;
    return names.size() - 1;
}

} // namespace

QList<RowsetColumn> PackExchangeFile::columns() {
    using T = RowsetColumn::Type;
    // The order counts: write() selects the columns in it, and each value of a row is matched to
    // its column by place alone.
    static const QList<std::pair<QString, T>> declared = {
        {QStringLiteral("Id"), T::String},
        {QStringLiteral("packId"), T::String},
        {QStringLiteral("posId"), T::String},
        {QStringLiteral("captureDate"), T::DateTime},
        {QStringLiteral("ExamCount"), T::Int},
        {QStringLiteral("OriginalCode"), T::String},
        {QStringLiteral("description"), T::String},
        {QStringLiteral("lvl"), T::Int},
        {QStringLiteral("quesType"), T::String},
        {QStringLiteral("examPoint"), T::String},
        {QStringLiteral("src"), T::String},
        {QStringLiteral("difficulty"), T::String},
        {QStringLiteral("question"), T::Binary},
        {QStringLiteral("answer"), T::Binary},
        {QStringLiteral("annex"), T::Binary},
        {QStringLiteral("similarQuestion"), T::Binary},
        {QStringLiteral("improveQuestion"), T::Binary},
        {QStringLiteral("Reason"), T::String},
        {QStringLiteral("Remark"), T::String},
        {QStringLiteral("publicId"), T::String},
    };
    // Only String and Binary columns carry a length; DateTime and Int get 0.
    QList<RowsetColumn> list;
    for (const auto& [name, type] : declared)
        list << RowsetColumn{name, type, type == T::String || type == T::Binary ? kLongValue : 0};
    return list;
}

void PackExchangeFile::write(Connection& connection, const QString& packId,
                             const QString& fileName) {
    const QList<RowsetColumn> fileColumns = columns();
    QStringList names;
    for (const RowsetColumn& column : fileColumns)
        names << column.name;
    // QSaveFile writes to a temporary file and puts it in place of the old one at commit(), so a
    // throw before that leaves an existing file as it was.
    QSaveFile file(fileName);
    if (!file.open(QIODevice::WriteOnly))
        throw DatabaseError(
            QStringLiteral("无法写入文件“%1”：%2").arg(fileName, file.errorString()));
    XmlRowsetWriter writer(&file, fileColumns);
    // Names of columns and tables cannot be bound, so they go into the text; the pack id is bound.
    Statement select(connection, QStringLiteral("select %1 from %2 where packId = ?")
                                     .arg(names.join(QStringLiteral(", ")), kQuestionTable));
    select.bind({packId});
    while (select.step())
        writer.writeRow(select.row());
    QString error;
    // finish() comes first and a failure there skips commit(), so an incomplete rowset never
    // replaces the old file. An empty `error` means that the commit failed, and the file's own
    // message is used.
    if (!writer.finish(&error) || !file.commit())
        throw DatabaseError(QStringLiteral("无法写入文件“%1”：%2")
                                .arg(fileName, error.isEmpty() ? file.errorString() : error));
}

int PackExchangeFile::read(Connection& connection, const QString& fileName, const QString& packId,
                           const std::function<QString()>& newId) {
    QFile file(fileName);
    if (!file.open(QIODevice::ReadOnly))
        throw DatabaseError(
            QStringLiteral("无法打开文件“%1”：%2").arg(fileName, file.errorString()));
    XmlRowsetReader reader(&file);
    if (!reader.readSchema())
        throw DatabaseError(reader.errorString());
    // From here `names` may grow beyond the file's columns. If a file has 18 columns and neither
    // Id nor packId, these get places 18 and 19.
    QStringList names = reader.columnNames();
    const qsizetype idColumn = ensureColumn(names, QStringLiteral("Id"));
    const qsizetype packColumn = ensureColumn(names, QStringLiteral("packId"));
    // The places of the question parts are looked up once for all rows; a part the file has no
    // column for is not checked.
    QList<std::pair<qsizetype, QString>> parts;
    for (const QString& part : questionPartColumns()) {
        const qsizetype c = indexOf(names, part);
        if (c >= 0)
            parts << std::pair{c, part};
    }

    // Returning false means the regular end of the rows. A read error throws instead, so a broken
    // file is not taken for a shorter one.
    const auto nextRow = [&](QVariantList& row) {
        if (!reader.readRow(&row)) {
            if (reader.hasError())
                throw DatabaseError(reader.errorString());
            return false;
        }
        // The row holds the file's columns only; it is widened to `names` before the two
        // assignments, which may point past its old end.
        row.resize(names.size());
        row[idColumn] = newId();
        row[packColumn] = packId;
        for (const auto& [c, part] : std::as_const(parts)) {
            // An empty part is accepted, since a question need not have all of them. One damaged
            // part stops the whole import, and the message gives the number of the row.
            const QByteArray blob = row[c].toByteArray();
            QString reason;
            if (!blob.isEmpty() && !PartDocumentReader::validate(blob, &reason))
                throw DatabaseError(QStringLiteral("文件中第 %1 道题的 %2 部分已损坏：%3")
                                        .arg(reader.rowsRead())
                                        .arg(part, reason));
        }
        return true;
    };
    // Opened only after the schema has been read, so an unreadable file starts no transaction. An
    // exception from `nextRow` passes over the commit, and the rows added before it are not kept.
    Transaction transaction(connection);
    const int added = appendRows(names, nextRow, connection, kQuestionTable);
    transaction.commit();
    return added;
}

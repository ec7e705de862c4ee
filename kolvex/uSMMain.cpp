#include "uSMMain.h"

#include "Connection.h"
#include "DatabaseError.h"
#include "Statement.h"
#include "StoreKey.h"

#include <stdexcept>

using dataset::Connection;
using dataset::DatabaseError;
using dataset::Statement;
using dataset::storeKey;

// How a provider takes its values: none, exactly one, or a list of any length.
enum class Values { None, One, List };

// A fixed query "select * from <table> where <condition>"; a list provider's condition has its
// "in (…)" filled with as many "?" as names.
struct TsmProvider {
    const char* name;
    const char* table;
    const char* condition;
    Values values;
};

namespace {

constexpr TsmProvider kProviders[] = {
    {"dsProvBan", "tb_Ban", "1=1", Values::None},
    {"dsProvCategory", "tb_Category", "uid=?", Values::One},
    {"dsProvPack", "tb_Pack", "cateId=?", Values::One},
    {"dsProvQuestion", "tb_Question", "packId=?", Values::One},
    {"dsProvXueSheng", "tb_XueSheng", "BanJi in (%1)", Values::List},
    {"dsProvScore", "tb_Score", "packId=?", Values::One},
    {"dsProvPlan", "tb_plan", "1=1", Values::None},
};

const TsmProvider* findProvider(const QString& name) {
    for (const TsmProvider& provider : kProviders)
        if (name.compare(QLatin1String(provider.name), Qt::CaseInsensitive) == 0)
            return &provider;
    return nullptr;
}

[[noreturn]] void refuse(const QString& text) {
    throw std::runtime_error(text.toStdString());
}

// Request values arrive as the client sent them; the queries compare texts.
QVariantList asTexts(const QVariantList& values) {
    QVariantList texts;
    for (const QVariant& value : values)
        texts << (value.isNull() ? QVariant() : QVariant(value.toString()));
    return texts;
}

} // namespace

TsmMain::TsmMain(const QString& databaseFile) : m_databaseFile(databaseFile) {}

TsmMain::~TsmMain() = default;

void TsmMain::DSServerModuleCreate() {
    OpenDatabase();
}

bool TsmMain::OpenDatabase() {
    conMain.reset();
    auto connection = std::make_unique<Connection>();
    connection->setDatabase(m_databaseFile);
    connection->setKey(storeKey());
    // The UI may be writing a question meanwhile; readers wait for it instead of failing.
    connection->setBusyTimeout(30000);
    // The service only reads, whatever a statement says; every reopen sets it again.
    Connection* raw = connection.get();
    QObject::connect(raw, &Connection::opened, raw,
                     [raw] { raw->exec(QStringLiteral("PRAGMA query_only = 1")); });
    try {
        connection->open();
    } catch (const DatabaseError& error) {
        m_openError = error.message();
        return false;
    }
    m_openError.clear();
    conMain = std::move(connection);
    return true;
}

QString TsmMain::SayHello() {
    return QStringLiteral("Quorvan错题本数据服务");
}

void TsmMain::request(const QString& name, const QVariantList& values, RowSink& sink) {
    const TsmProvider* provider = findProvider(name);
    if (!provider)
        refuse(QStringLiteral("没有名为 %1 的数据提供者").arg(name));
    if ((provider->values == Values::None && !values.isEmpty()) ||
        (provider->values == Values::One && values.size() != 1))
        refuse(
            QStringLiteral("数据提供者 %1 收到的参数个数不对").arg(QLatin1String(provider->name)));
    if (!conMain)
        refuse(m_openError.isEmpty() ? QStringLiteral("数据库没有打开") : m_openError);
    bool begun = false;
    const QVariantList texts = asTexts(values);
    const QString condition = QLatin1String(provider->condition);
    try {
        if (provider->values != Values::List) {
            run(*provider, condition, texts, sink, begun);
            return;
        }
        for (int from = 0; from < texts.size() || !begun; from += kNamesPerStatement) {
            const QVariantList chunk = texts.mid(from, kNamesPerStatement);
            // An empty list asks for no class: "in (null)" matches nothing but still names
            // columns.
            const QString marks = chunk.isEmpty() ? QStringLiteral("null")
                                                  : QStringList(chunk.size(), QStringLiteral("?"))
                                                        .join(QLatin1Char(','));
            run(*provider, condition.arg(marks), chunk, sink, begun);
        }
    } catch (const DatabaseError& error) {
        // The engine's own text is English; the user on the other machine reads this one.
        refuse(QStringLiteral("对方机器读取数据失败（%1）：%2")
                   .arg(QLatin1String(provider->name), error.message()));
    }
}

// The rows are read one short statement at a time and sent only after each has ended, so a
// slow client never holds a read lock on the store while the window is saving a question.
void TsmMain::run(const TsmProvider& provider, const QString& condition, const QVariantList& values,
                  RowSink& sink, bool& begun) {
    const QString table = QLatin1String(provider.table);
    QVariantList rowIds;
    {
        Statement ids(*conMain,
                      QStringLiteral("select rowid from %1 where %2").arg(table, condition));
        ids.bind(values);
        while (ids.step())
            rowIds << ids.column(0);
    }
    Statement one(*conMain, QStringLiteral("select * from %1 where rowid=?").arg(table));
    const int columns = one.columnCount();
    if (!begun) {
        QStringList names;
        for (int c = 0; c < columns; ++c)
            names << one.columnName(c);
        sink.begin(names);
        begun = true;
    }
    for (const QVariant& rowId : std::as_const(rowIds)) {
        one.bind({rowId});
        QVariantList row;
        if (one.step())
            row = one.row();
        one.reset();
        // A row deleted since the ids were read is left out.
        if (!row.isEmpty())
            sink.row(row);
    }
}

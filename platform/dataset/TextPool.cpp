#include "TextPool.h"

#include <cstring>

namespace dataset {

namespace {
// Longer texts are seldom repeated, and hashing them would cost what decoding does.
constexpr qsizetype kLongestPooled = 64;
// Distinct texts kept per column: enough for any list of kinds, bounded for free text.
constexpr qsizetype kMostPooled = 512;
// After this many texts a column goes on being pooled only if a quarter of them came again.
constexpr int kTrialTexts = 64;
} // namespace

TextPool::TextPool(int columns) : m_columns(size_t(qMax(0, columns))) {}

QString TextPool::text(int column, const char* utf8, qsizetype bytes) {
    if (column < 0 || size_t(column) >= m_columns.size() || bytes > kLongestPooled)
        return QString::fromUtf8(utf8, bytes);
    Column& pool = m_columns[size_t(column)];
    if (!pool.pooling)
        return QString::fromUtf8(utf8, bytes);
    ++pool.lookups;
    if (!pool.lastKey.isNull() && pool.lastKey.size() == bytes &&
        std::memcmp(pool.lastKey.constData(), utf8, size_t(bytes)) == 0) {
        ++pool.hits;
        return pool.lastText;
    }
    return pooled(pool, utf8, bytes);
}

QString TextPool::pooled(Column& pool, const char* utf8, qsizetype bytes) {
    const auto found = pool.texts.constFind(QByteArray::fromRawData(utf8, bytes));
    if (found != pool.texts.cend()) {
        ++pool.hits;
        pool.lastKey = found.key();
        pool.lastText = *found;
        return *found;
    }
    const QString text = QString::fromUtf8(utf8, bytes);
    if (pool.texts.size() < kMostPooled) {
        const QByteArray key(utf8, bytes);
        pool.texts.insert(key, text);
        pool.lastKey = key;
        pool.lastText = text;
    }
    judge(pool);
    return text;
}

void TextPool::judge(Column& column) {
    if (column.lookups != kTrialTexts || column.hits * 4 >= column.lookups)
        return;
    column.pooling = false;
    column.texts = {};
    column.lastKey = QByteArray();
    column.lastText = QString();
}

} // namespace dataset

#include "TextPool.h"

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
    const auto found = pool.texts.constFind(QByteArray::fromRawData(utf8, bytes));
    if (found != pool.texts.cend()) {
        ++pool.hits;
        return *found;
    }
    const QString text = QString::fromUtf8(utf8, bytes);
    if (pool.texts.size() < kMostPooled)
        pool.texts.insert(QByteArray(utf8, bytes), text);
    judge(pool);
    return text;
}

void TextPool::judge(Column& column) {
    if (column.lookups != kTrialTexts || column.hits * 4 >= column.lookups)
        return;
    column.pooling = false;
    column.texts = {};
}

} // namespace dataset

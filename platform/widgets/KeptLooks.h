#pragma once

#include "KeptLook.h"

#include <QCache>
#include <QEvent>

// Pictures of what the style drew, by everything the drawing read (`Key`, with a qHash), up to
// a number of bytes; the least used go first.
template <typename Key>
class KeptLooks {
public:
    explicit KeptLooks(qsizetype mostBytes) { m_looks.setMaxCost(mostBytes); }

    // The look kept for `key`, else the one `draw()` makes, kept for next time; nullptr when it
    // is larger than all looks together may be (the caller draws it as it is).
    template <typename Draw>
    const KeptLook* look(const Key& key, Draw draw) {
        if (const KeptLook* kept = m_looks.object(key))
            return kept;
        auto* drawn = new KeptLook(draw());
        ++m_drawn;
        return m_looks.insert(key, drawn, drawn->bytes()) ? drawn : nullptr;
    }
    void clear() { m_looks.clear(); }
    // Looks drawn since the start (kept ones shown again are not counted).
    int drawn() const { return m_drawn; }

    // A change of the widget that every look it keeps may depend on without its key saying so.
    static bool dropsAll(QEvent::Type type) {
        switch (type) {
        case QEvent::StyleChange:
        case QEvent::FontChange:
        case QEvent::PaletteChange:
        case QEvent::LayoutDirectionChange:
        case QEvent::LocaleChange:
            return true;
        default:
            return false;
        }
    }

private:
    QCache<Key, KeptLook> m_looks;
    int m_drawn = 0;
};

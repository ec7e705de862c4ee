/*
 * Saves and restores the layout of registered widgets through one file. Grids and trees read and
 * write a section under their own name, while splitters and panels share one section with an entry
 * each, so their names must differ from one another. Widgets have to be added before restore,
 * which goes through the same lists as store.
 */
#include "LayoutStore.h"

#include "GridView.h"
#include "LayoutFile.h"
#include "TreeList.h"

#include <QSplitter>

namespace {
const QString kPanels = QStringLiteral("Panels");

QString joinSizes(const QList<int>& sizes) {
    QStringList parts;
    for (int s : sizes)
        parts.append(QString::number(s));
    return parts.join(QLatin1Char(','));
}
} // namespace

void LayoutStore::addGrid(const QString& name, GridView* grid) {
    m_grids.append({name, grid});
}

void LayoutStore::addTree(const QString& name, TreeList* tree) {
    m_trees.append({name, tree});
}

void LayoutStore::addSplitter(const QString& name, QSplitter* splitter) {
    m_splitters.append({name, splitter});
}

void LayoutStore::addPanel(const QString& name, QWidget* panel) {
    m_panels.append({name, panel});
}

// Having nothing to do counts as success here, while restore answers false in the same case. The
// file is built from nothing each time, so entries of widgets no longer present are not carried
// over.
bool LayoutStore::store() const {
    if (!m_active || m_fileName.isEmpty())
        return true;
    LayoutFile file;
    for (const auto& g : m_grids)
        if (g.widget)
            g.widget->saveLayout(file, g.name);
    for (const auto& t : m_trees)
        if (t.widget)
            t.widget->saveLayout(file, t.name);
    for (const auto& s : m_splitters)
        if (s.widget)
            file.setValue(kPanels, s.name, joinSizes(s.widget->sizes()));
    for (const auto& p : m_panels)
        if (p.widget)
            file.setValue(kPanels, p.name, QString::number(p.widget->height()));
    return file.save(m_fileName);
}

bool LayoutStore::restore() {
    LayoutFile file;
    if (!m_active || m_fileName.isEmpty() || !file.load(m_fileName))
        return false;
    // Without a section of its own a grid keeps its present layout; the same goes for trees.
    for (const auto& g : m_grids)
        if (g.widget && file.hasSection(g.name))
            g.widget->restoreLayout(file, g.name);
    for (const auto& t : m_trees)
        if (t.widget && file.hasSection(t.name))
            t.widget->restoreLayout(file, t.name);
    for (const auto& s : m_splitters) {
        const QStringList parts =
            file.value(kPanels, s.name).split(QLatin1Char(','), Qt::SkipEmptyParts);
        // Sizes fit only a splitter with the same number of panes: "200,600" is left unused when
        // there are three. A missing entry gives no parts and is passed over likewise.
        if (!s.widget || parts.size() != s.widget->count())
            continue;
        QList<int> sizes;
        // A part that is not a number, or is negative, counts as 0.
        for (const QString& p : parts)
            sizes.append(qMax(0, p.toInt()));
        s.widget->setSizes(sizes);
    }
    for (const auto& p : m_panels) {
        // A missing or unreadable height becomes 0 and is skipped below, so the panel keeps its
        // own.
        const int height = file.value(kPanels, p.name).toInt();
        if (!p.widget || height <= 0)
            continue;
        // A panel kept at a fixed height inside a layout keeps the stored one instead.
        if (p.widget->minimumHeight() == p.widget->maximumHeight())
            p.widget->setFixedHeight(height);
        else
            p.widget->resize(p.widget->width(), height);
    }
    return true;
}

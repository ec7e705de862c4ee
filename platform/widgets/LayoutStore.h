#pragma once

#include <QList>
#include <QPointer>
#include <QString>

class GridView;
class QSplitter;
class QWidget;
class TreeList;

// Keeps the layout of a page's grids, trees and panels in one layout file, each under its own
// name: column widths, visibility and order, splitter sizes and panel heights. It does nothing
// until it is given a file and made active.
class LayoutStore {
public:
    explicit LayoutStore(const QString& storageName = {}) : m_storageName(storageName) {}

    QString storageName() const { return m_storageName; }
    void setStorageName(const QString& name) { m_storageName = name; }
    QString fileName() const { return m_fileName; }
    void setFileName(const QString& fileName) { m_fileName = fileName; }
    bool isActive() const { return m_active; }
    void setActive(bool on) { m_active = on; }

    void addGrid(const QString& name, GridView* grid);
    void addTree(const QString& name, TreeList* tree);
    void addSplitter(const QString& name, QSplitter* splitter);
    void addPanel(const QString& name, QWidget* panel); // keeps its height

    // False only when active and the file cannot be written.
    bool store() const;
    // False when inactive or the file cannot be read (the layout stays as it is).
    bool restore();

private:
    template <class T> struct Entry {
        QString name;
        QPointer<T> widget;
    };
    QString m_storageName;
    QString m_fileName;
    bool m_active = false;
    QList<Entry<GridView>> m_grids;
    QList<Entry<TreeList>> m_trees;
    QList<Entry<QSplitter>> m_splitters;
    QList<Entry<QWidget>> m_panels;
};

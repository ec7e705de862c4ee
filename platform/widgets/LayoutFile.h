#pragma once

#include <QMap>
#include <QString>
#include <QStringList>

// A layout file: named sections of key=value lines in UTF-8, kept in the order they were
// written. Grids, trees and panels store their widths, visibility, order and heights here.
// Written to a temporary name and renamed into place, so a failed write keeps the old file.
class LayoutFile {
public:
    bool load(const QString& fileName);
    bool save(const QString& fileName) const;

    QString value(const QString& section, const QString& key, const QString& fallback = {}) const;
    void setValue(const QString& section, const QString& key, const QString& value);
    bool hasSection(const QString& section) const;
    QStringList keys(const QString& section) const;
    void removeSection(const QString& section);

private:
    struct Section {
        QString name;
        QStringList keys;
        QMap<QString, QString> values;
    };
    Section* find(const QString& name);
    const Section* find(const QString& name) const;

    QList<Section> m_sections;
};

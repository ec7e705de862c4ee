#pragma once

#include <QList>
#include <QPointer>
#include <QStringListModel>

class QComboBox;

// A shared pick list (grades, terms, subjects, …) that editors in forms and grids bind to.
// Refilling it keeps every bound combo box's current text and fires none of its change
// signals, so a refill after the settings dialog does not look like a user's choice.
class PickListModel : public QStringListModel {
    Q_OBJECT
public:
    enum class Entry { ListedOnly, FreeText };

    explicit PickListModel(Entry entry = Entry::ListedOnly, QObject* parent = nullptr);

    Entry entry() const { return m_entry; }
    QStringList items() const { return stringList(); }
    void setItems(const QStringList& items);

    // Binds `combo` to this list (editable when free text is allowed) and keeps it in step.
    void bindComboBox(QComboBox* combo);
    // A new combo box bound to this list, for forms and grid editors.
    QComboBox* createComboBox(QWidget* parent);

private:
    Entry m_entry;
    QList<QPointer<QComboBox>> m_bound;
};

#pragma once

#include <QComboBox>
#include <QPointer>

class QStringListModel;

// A listed-only combo box that follows a shared pick list and can still show a value the list
// no longer holds (a question type removed since the question was stored): such a value is added
// to this box alone, so loading and saving a question never replaces it silently. A refill of the
// shared list keeps the box's text and fires none of its change signals.
class PickListCombo : public QComboBox {
    Q_OBJECT
public:
    explicit PickListCombo(QWidget* parent = nullptr);

    void setPickList(QStringListModel* list);
    // Selects `text`; an empty text selects nothing.
    void setValue(const QString& text);

private:
    void refill();
    void rebuild();

    QPointer<QStringListModel> m_list;
    QString m_unlisted;
};

#pragma once

#include <QCalendarWidget>
#include <QDateEdit>

class QPushButton;

// The calendar that drops down from a DateEdit, with the buttons "今天" (today) and "清除"
// (clear) under the month. Either button closes the calendar.
class DatePopupCalendar : public QCalendarWidget {
    Q_OBJECT
public:
    explicit DatePopupCalendar(QWidget* parent = nullptr);

    QPushButton* todayButton() const { return m_today; }
    QPushButton* clearButton() const { return m_clear; }
    // The drop-down takes its size from here: the month and the buttons under it.
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    void clearRequested();

private:
    int buttonRowHeight() const;

    QPushButton* m_today;
    QPushButton* m_clear;
};

// A date editor ("yyyy-MM-dd") with a drop-down calendar that names months and days in the
// program's language. Cleared, it shows nothing and holds its minimum date, the earliest there is.
class DateEdit : public QDateEdit {
    Q_OBJECT
public:
    explicit DateEdit(QWidget* parent = nullptr);

    DatePopupCalendar* popupCalendar() const { return m_calendar; }
    void clear() override;
    bool isCleared() const { return date() == minimumDate(); }

private:
    DatePopupCalendar* m_calendar;
};

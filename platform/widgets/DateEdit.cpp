#include "DateEdit.h"

#include "ComponentTexts.h"

#include <QBoxLayout>
#include <QPushButton>

DatePopupCalendar::DatePopupCalendar(QWidget* parent)
    : QCalendarWidget(parent),
      m_today(new QPushButton(Texts::dateEditor(QStringLiteral("Today")), this)),
      m_clear(new QPushButton(Texts::dateEditor(QStringLiteral("Clear")), this)) {
    setGridVisible(true);
    // The month and year in the navigation bar are written in the bar's highlighted-text colour;
    // a skin that paints every tool button white would hide them.
    setStyleSheet(QStringLiteral(
        "#qt_calendar_navigationbar QToolButton { background: transparent; border: none;"
        " color: palette(highlighted-text); }"
        "#qt_calendar_navigationbar QToolButton:hover { background: rgba(255, 255, 255, 48); }"));
    // The calendar lays out its navigation bar over its month in a box of its own; the buttons
    // go under them.
    if (auto* box = qobject_cast<QBoxLayout*>(layout())) {
        auto* buttons = new QHBoxLayout;
        buttons->setContentsMargins(4, 4, 4, 4);
        buttons->addStretch();
        buttons->addWidget(m_today);
        buttons->addWidget(m_clear);
        box->addLayout(buttons);
    }
    // A click on a day is what the drop-down listens to: it takes the date and closes.
    connect(m_today, &QPushButton::clicked, this, [this]() {
        const QDate today = QDate::currentDate();
        setSelectedDate(today);
        emit clicked(today);
    });
    connect(m_clear, &QPushButton::clicked, this, &DatePopupCalendar::clearRequested);
}

int DatePopupCalendar::buttonRowHeight() const {
    return qMax(m_today->sizeHint().height(), m_clear->sizeHint().height()) + 8;
}

QSize DatePopupCalendar::sizeHint() const {
    return QCalendarWidget::sizeHint() + QSize(0, buttonRowHeight());
}

QSize DatePopupCalendar::minimumSizeHint() const {
    return QCalendarWidget::minimumSizeHint() + QSize(0, buttonRowHeight());
}

DateEdit::DateEdit(QWidget* parent) : QDateEdit(parent), m_calendar(new DatePopupCalendar) {
    setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    setCalendarPopup(true);
    setCalendarWidget(m_calendar);
    setSpecialValueText(QStringLiteral(" "));
    connect(m_calendar, &DatePopupCalendar::clearRequested, this, [this]() {
        clear();
        // Closing the drop-down goes through the calendar's own "day chosen" path, which would
        // set the date; the window that holds the calendar is closed directly instead.
        if (QWidget* popup = m_calendar->window(); popup != window())
            popup->close();
    });
}

void DateEdit::clear() {
    setDate(minimumDate());
}

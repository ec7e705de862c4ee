#include "AutoHidePanel.h"

#include <QCursor>
#include <QEvent>
#include <QLabel>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

constexpr int kTabWidth = 24;
// How long the panel waits after the mouse left it before it folds away.
constexpr int kLeaveDelayMs = 400;

// Chinese reads well stacked one character under the other on a narrow tab.
QString stacked(const QString& text) {
    QStringList characters;
    for (const QChar c : text)
        characters << QString(c);
    return characters.join(QLatin1Char('\n'));
}

} // namespace

AutoHidePanel::AutoHidePanel(const QString& caption, int panelWidth, QWidget* parent)
    : QFrame(parent), m_panel(new QFrame(parent)), m_panelWidth(panelWidth) {
    setObjectName(QStringLiteral("autoHideTab"));
    setFixedWidth(kTabWidth);
    auto* tabLayout = new QVBoxLayout(this);
    tabLayout->setContentsMargins(2, 8, 2, 8);
    auto* tabText = new QLabel(stacked(caption), this);
    tabText->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    tabLayout->addWidget(tabText);
    tabLayout->addStretch();

    m_panel->setObjectName(QStringLiteral("autoHidePanel"));
    m_panel->setFrameShape(QFrame::StyledPanel);
    auto* panelLayout = new QVBoxLayout(m_panel);
    panelLayout->setContentsMargins(0, 0, 0, 0);
    panelLayout->setSpacing(0);
    auto* titleBar = new QFrame(m_panel);
    titleBar->setObjectName(QStringLiteral("autoHideTitle"));
    auto* titleLayout = new QHBoxLayout(titleBar);
    titleLayout->setContentsMargins(6, 2, 2, 2);
    titleLayout->addWidget(new QLabel(caption, titleBar));
    titleLayout->addStretch();
    auto* hide = new QToolButton(titleBar);
    hide->setObjectName(QStringLiteral("autoHideButton"));
    hide->setText(QStringLiteral("×"));
    hide->setToolTip(QStringLiteral("隐藏"));
    hide->setAutoRaise(true);
    titleLayout->addWidget(hide);
    panelLayout->addWidget(titleBar);
    connect(hide, &QToolButton::clicked, this, &AutoHidePanel::slideIn);

    m_panel->hide();
    m_panel->installEventFilter(this);
    m_leaveTimer.setSingleShot(true);
    m_leaveTimer.setInterval(kLeaveDelayMs);
    connect(&m_leaveTimer, &QTimer::timeout, this, [this] {
        const QPoint mouse = QCursor::pos();
        const bool over = m_panel->rect().contains(m_panel->mapFromGlobal(mouse)) ||
                          rect().contains(mapFromGlobal(mouse));
        if (!over)
            slideIn();
    });
}

void AutoHidePanel::setContent(QWidget* content) {
    m_content = content;
    content->setParent(m_panel);
    m_panel->layout()->addWidget(content);
}

bool AutoHidePanel::isOut() const {
    return m_panel->isVisible();
}

void AutoHidePanel::slideOut() {
    placePanel();
    m_panel->show();
    m_panel->raise();
}

void AutoHidePanel::slideIn() {
    m_leaveTimer.stop();
    m_panel->hide();
}

void AutoHidePanel::enterEvent(QEnterEvent* event) {
    QFrame::enterEvent(event);
    slideOut();
}

void AutoHidePanel::leaveEvent(QEvent* event) {
    QFrame::leaveEvent(event);
    // The mouse may leave the tab for anywhere but the panel (back to the picture, out of the
    // window): the panel folds away unless the mouse is over it by then.
    if (isOut())
        m_leaveTimer.start();
}

void AutoHidePanel::resizeEvent(QResizeEvent* event) {
    QFrame::resizeEvent(event);
    placePanel();
}

void AutoHidePanel::moveEvent(QMoveEvent* event) {
    QFrame::moveEvent(event);
    placePanel();
}

bool AutoHidePanel::eventFilter(QObject* watched, QEvent* event) {
    if (watched == m_panel) {
        if (event->type() == QEvent::Leave)
            m_leaveTimer.start();
        else if (event->type() == QEvent::Enter)
            m_leaveTimer.stop();
    }
    return QFrame::eventFilter(watched, event);
}

void AutoHidePanel::placePanel() {
    // The panel lies over whatever is beside the tab, in the tab's parent.
    const QPoint topLeft = mapTo(parentWidget(), QPoint(width(), 0));
    m_panel->setGeometry(topLeft.x(), topLeft.y(), m_panelWidth, height());
}

/*
 * Draws a screen of coloured tiles in groups and swaps it for a tile's detail page and back.
 * TileControl holds an outer stack of two pages, the scrolled tile screen and the detail host, and
 * the host holds a second stack with the pages given to setDetail. A click on a tile that has a
 * page runs openDetail, and a click on the tab above the page runs closeDetail. Both keep m_active
 * in step with the outer stack and report the change by a signal. The scope guard at the end hides
 * a whole control and restores it.
 */
#include "TileControl.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QScrollArea>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

namespace {

// Type faces that carry the Chinese glyphs, best first; the desktop's sans face catches the rest.
const QStringList kFaces = {QStringLiteral("Noto Sans CJK SC"),
                            QStringLiteral("WenQuanYi Micro Hei"), QStringLiteral("Sans Serif")};

QFont tileFont(int pixelSize, bool bold) {
    QFont font(kFaces.first());
    font.setFamilies(kFaces);
    // The size is in pixels because the tile's side is too, so the text keeps its proportion to
    // the tile.
    font.setPixelSize(pixelSize);
    font.setBold(bold);
    return font;
}

// The same faces for a style sheet, which sets the font of the widgets it styles.
QString faceRule() {
    // Each face is quoted because the names contain spaces; the result reads font-family: "Noto
    // Sans CJK SC", "WenQuanYi Micro Hei", "Sans Serif"; and goes inside a rule's braces.
    QStringList quoted;
    for (const QString& face : kFaces)
        quoted << QLatin1Char('"') + face + QLatin1Char('"');
    return QStringLiteral("font-family: %1;").arg(quoted.join(QStringLiteral(", ")));
}

// Flat colours in the order new tiles take them, so neighbours differ.
const QList<QColor> kPalette = {QColor(0x2d, 0x89, 0xef), QColor(0x00, 0x9e, 0x49),
                                QColor(0xda, 0x53, 0x2c), QColor(0x60, 0x3c, 0xba),
                                QColor(0x00, 0xab, 0xa9), QColor(0xb9, 0x1d, 0x47),
                                QColor(0xe3, 0x8b, 0x1a), QColor(0x1e, 0x71, 0x45)};

const QColor kBackground(0x1b, 0x2a, 0x3f);
const QColor kDisabledTile(0x4a, 0x55, 0x63);
const QColor kDisabledText(0xa6, 0xaf, 0xba);

constexpr int kPadding = 10;
constexpr int kGroupGap = 48;

} // namespace

// --- TileItem ------------------------------------------------------------------------------

TileItem::TileItem(Size size, const QStringList& texts, QWidget* parent)
    : QAbstractButton(parent), m_size(size), m_texts(texts), m_color(kPalette.first()) {
    // Makes Qt repaint the tile when the mouse enters or leaves it, which the lighter fill in
    // paintEvent depends on.
    setAttribute(Qt::WA_Hover);
    setFocusPolicy(Qt::StrongFocus);
    setCursor(Qt::PointingHandCursor);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    updateAccessibleName();
}

void TileItem::setTileText(int index, const QString& text) {
    if (index < 0)
        return;
    // Fills the gap with empty texts: setting index 3 on a tile with one text first adds empty
    // texts at 1, 2 and 3. A negative index is ignored.
    while (m_texts.size() <= index)
        m_texts.append(QString());
    m_texts[index] = text;
    updateAccessibleName();
    update();
}

void TileItem::setColor(const QColor& color) {
    m_color = color;
    update();
}

// The texts are painted by hand and not set as the button's text, so a screen reader gets them
// from here. Every change of m_texts has to be followed by this call.
void TileItem::updateAccessibleName() {
    setAccessibleName(m_texts.join(QLatin1Char(' ')));
}

QSize TileItem::sizeHint() const {
    // A large tile is 2 * 128 + 8 = 264 pixels wide, exactly the two grid columns and the spacing
    // that it spans in a TileGroup.
    const int width = m_size == Size::Large ? 2 * kSide + kGap : kSide;
    return {width, kSide};
}

void TileItem::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = isEnabled();
    QColor fill = enabled ? m_color : kDisabledTile;
    // Pressed is tested before hover because a tile being pressed is normally under the mouse as
    // well, and the darker fill must win.
    if (enabled && isDown())
        fill = fill.darker(125);
    else if (enabled && underMouse())
        fill = fill.lighter(115);
    painter.fillRect(rect(), fill);
    if (hasFocus() && enabled) {
        painter.setPen(QPen(Qt::white, 2));
        // The inset keeps the two-pixel stroke, which is centred on the rectangle's edge, inside
        // the tile.
        painter.drawRect(rect().adjusted(1, 1, -2, -2));
    }

    // The texts stand at the tile's bottom left, the first one largest, in reading order.
    painter.setPen(enabled ? QColor(Qt::white) : kDisabledText);
    const QRect area = rect().adjusted(kPadding, kPadding, -kPadding, -kPadding);
    QList<QFont> fonts;
    QList<QRect> boxes;
    // First pass: measure each text wrapped to the tile's inner width. The total height must be
    // known before anything is drawn, since the block is placed from the bottom up. Two pixels
    // separate neighbouring texts, so the first one adds none.
    int total = 0;
    for (int i = 0; i < m_texts.size(); ++i) {
        const QFont font = i == 0 ? tileFont(15, true) : tileFont(12, false);
        const QRect box = QFontMetrics(font).boundingRect(QRect(0, 0, area.width(), area.height()),
                                                          Qt::TextWordWrap, m_texts[i]);
        fonts.append(font);
        boxes.append(box);
        total += box.height() + (i ? 2 : 0);
    }
    // QRect::bottom() is the last row inside the rectangle, hence the + 1. In a tile 128 high the
    // area ends at row 117; a total of 40 gives y = 78, and the block fills rows 78 to 117. Texts
    // taller than the area start above its top.
    int y = area.bottom() - total + 1;
    for (int i = 0; i < m_texts.size(); ++i) {
        painter.setFont(fonts[i]);
        const QRect line(area.left(), y, area.width(), boxes[i].height());
        painter.drawText(line, Qt::AlignLeft | Qt::AlignTop | Qt::TextWordWrap, m_texts[i]);
        y += boxes[i].height() + 2;
    }
}

// --- TileGroup -----------------------------------------------------------------------------

TileGroup::TileGroup(int colourOffset, QWidget* parent)
    : QWidget(parent), m_grid(new QGridLayout(this)), m_colourOffset(colourOffset) {
    m_grid->setContentsMargins(0, 0, 0, 0);
    m_grid->setSpacing(TileItem::kGap);
    m_grid->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
}

TileItem* TileGroup::addTile(const QString& name, TileItem::Size size, const QStringList& texts) {
    auto* tile = new TileItem(size, texts, this);
    tile->setObjectName(name);
    // The palette wraps around: with an offset of 6, the third tile takes colour (6 + 2) % 8 = 0.
    tile->setColor(kPalette[(m_colourOffset + m_tiles.size()) % kPalette.size()]);
    const bool large = size == TileItem::Size::Large;
    // A large tile needs both columns, so a half-filled row is left as it is. Normal, large,
    // normal land in row 0, row 1 and row 2, each starting at column 0.
    if (large && m_column != 0) {
        ++m_row;
        m_column = 0;
    }
    m_grid->addWidget(tile, m_row, m_column, 1, large ? 2 : 1);
    m_column += large ? 2 : 1;
    if (m_column >= 2) {
        ++m_row;
        m_column = 0;
    }
    m_tiles.append(tile);
    return tile;
}

// --- TileControl ---------------------------------------------------------------------------

TileControl::TileControl(QWidget* parent) : QWidget(parent), m_stack(new QStackedWidget(this)) {
    setObjectName(QStringLiteral("TileControl"));
    // A subclass of QWidget does not paint a style sheet background without this attribute.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(
        QStringLiteral("#TileControl, #TileScreen { background: %1; }").arg(kBackground.name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(m_stack);
    // The first page added to a stack becomes its current one, so the control starts on the tile
    // screen. The two builders also set the member pointers that the other methods use without a
    // check.
    m_stack->addWidget(buildTileScreen());
    m_stack->addWidget(buildDetailHost());
}

QWidget* TileControl::buildTileScreen() {
    m_scroll = new QScrollArea;
    m_scroll->setFrameShape(QFrame::NoFrame);
    // Lets the screen grow with the viewport, which gives the centring below room to work; when
    // the content needs more than the viewport, the area scrolls.
    m_scroll->setWidgetResizable(true);
    auto* screen = new QWidget;
    screen->setObjectName(QStringLiteral("TileScreen"));

    // The title and the groups form one block, centred both ways in the screen.
    m_content = new QWidget;
    auto* block = new QVBoxLayout(m_content);
    block->setContentsMargins(0, 0, 0, 0);
    block->setSpacing(24);
    m_title = new QLabel;
    m_title->setObjectName(QStringLiteral("TileTitle"));
    m_title->setStyleSheet(
        QStringLiteral("#TileTitle { color: white; font-size: 30px; %1 }").arg(faceRule()));
    block->addWidget(m_title);
    m_groupRow = new QWidget;
    auto* row = new QHBoxLayout(m_groupRow);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(kGroupGap);
    row->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    block->addWidget(m_groupRow);

    auto* centre = new QGridLayout(screen);
    centre->addWidget(m_content, 0, 0, Qt::AlignCenter);
    m_scroll->setWidget(screen);
    return m_scroll;
}

QWidget* TileControl::buildDetailHost() {
    m_detailHost = new QWidget;
    auto* layout = new QVBoxLayout(m_detailHost);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    m_detailTab = new QToolButton;
    m_detailTab->setObjectName(QStringLiteral("DetailTab"));
    m_detailTab->setCursor(Qt::PointingHandCursor);
    m_detailTab->setToolButtonStyle(Qt::ToolButtonTextOnly);
    m_detailTab->setStyleSheet(
        QStringLiteral("#DetailTab { color: white; background: %1; border: none;"
                       " padding: 6px 18px; font-size: 16px; font-weight: bold; %3 }"
                       "#DetailTab:hover { background: %2; }")
            .arg(kBackground.name(), kBackground.lighter(150).name(), faceRule()));
    // The tab is the user's way back to the tiles; a page shown without it has to be closed by a
    // call to closeDetail.
    connect(m_detailTab, &QToolButton::clicked, this, &TileControl::closeDetail);
    auto* bar = new QWidget;
    bar->setObjectName(QStringLiteral("DetailBar"));
    bar->setAttribute(Qt::WA_StyledBackground);
    bar->setStyleSheet(QStringLiteral("#DetailBar { background: %1; }").arg(kBackground.name()));
    auto* barLayout = new QHBoxLayout(bar);
    barLayout->setContentsMargins(0, 0, 0, 0);
    barLayout->addWidget(m_detailTab);
    barLayout->addStretch();
    layout->addWidget(bar);
    m_detailPages = new QStackedWidget;
    m_detailPages->setAutoFillBackground(true);
    layout->addWidget(m_detailPages, 1);
    return m_detailHost;
}

TileGroup* TileControl::addGroup(const QString& name) {
    // Each group starts three colours further on, so the first tiles of adjacent groups differ:
    // offsets 0, 3, 6, then 9, which wraps to 1.
    auto* group = new TileGroup(3 * int(m_groups.size()), m_groupRow);
    group->setObjectName(name);
    static_cast<QHBoxLayout*>(m_groupRow->layout())->addWidget(group, 0, Qt::AlignTop);
    m_groups.append(group);
    return group;
}

QList<TileItem*> TileControl::tiles() const {
    QList<TileItem*> all;
    for (TileGroup* group : m_groups)
        all += group->tiles();
    return all;
}

// Compares object names, as set by addTile. With duplicate names the first tile in group order is
// returned, and nullptr if none matches.
TileItem* TileControl::tile(const QString& name) const {
    for (TileItem* item : tiles())
        if (item->objectName() == name)
            return item;
    return nullptr;
}

QString TileControl::title() const {
    return m_title->text();
}

void TileControl::setTitle(const QString& title) {
    m_title->setText(title);
}

void TileControl::setIndents(int horizontal, int vertical) {
    // These are the margins of the layout that centres the content, so they set the least distance
    // to the edges; spare room is still shared out evenly around the block.
    m_scroll->widget()->layout()->setContentsMargins(horizontal, vertical, horizontal, vertical);
}

void TileControl::setDetail(TileItem* tile, QWidget* page, const QString& caption, bool showTab) {
    if (!tile || !page)
        return;
    // A later call for the same tile replaces its page, caption and tab setting, but the click
    // must not be connected a second time. The handler reads the tile's current page when it runs.
    const bool first = !tile->m_detailPage;
    tile->m_detailPage = page;
    tile->m_detailCaption = caption;
    tile->m_detailTabVisible = showTab;
    m_detailPages->addWidget(page);
    if (first)
        connect(tile, &TileItem::clicked, this, [this, tile] { openDetail(tile); });
}

void TileControl::openDetail(TileItem* tile) {
    if (!tile || !tile->m_detailPage || tile == m_active)
        return;
    // Going straight from one detail to another closes the old one first, so listeners get
    // detailDeactivated for the old tile before detailActivated for the new one.
    if (m_active)
        closeDetail();
    m_active = tile;
    m_detailTab->setText(QStringLiteral("‹  ") + tile->m_detailCaption);
    // Hides the whole bar around the tab, so that no empty strip stays above the page.
    m_detailTab->parentWidget()->setVisible(tile->m_detailTabVisible);
    m_detailPages->setCurrentWidget(tile->m_detailPage);
    m_stack->setCurrentWidget(m_detailHost);
    emit detailActivated(tile);
}

void TileControl::closeDetail() {
    TileItem* tile = m_active;
    if (!tile)
        return;
    // Cleared before the signal goes out, so that a slot already sees no active tile and a
    // repeated closeDetail returns at once. The local copy still names the tile that was closed.
    m_active = nullptr;
    m_stack->setCurrentWidget(m_scroll);
    emit detailDeactivated(tile);
}

// --- TileControlHidden ---------------------------------------------------------------------

TileControlHidden::TileControlHidden(TileControl* control)
    : m_control(control), m_wasVisible(control && control->isVisible()) {
    // The visibility was read in the initialiser, before this hide. A guard nested inside another
    // therefore finds the control hidden and leaves showing it to the outer one. The control must
    // outlive the guard, which keeps a plain pointer.
    if (m_control)
        m_control->hide();
}

TileControlHidden::~TileControlHidden() {
    if (m_control && m_wasVisible)
        m_control->show();
}

/*
 * Shows a flat data model as a grid with filters, sorting, tick boxes and per-row buttons. Data
 * passes from the data model through m_unbound, which adds the tick and operations columns, and
 * m_filter, which filters and sorts, to the view. Record numbers are rows of m_unbound and shown
 * rows are rows of m_filter, so row numbers are mapped whenever they cross between the two. Column
 * indexes are the same on both sides. Header clicks and menus come back here as signals, and the
 * methods that handle them update model and header together so that both tell the same story.
 */
#include "GridView.h"

#include "ComponentTexts.h"
#include "CustomFilterDialog.h"
#include "GridCellDelegate.h"
#include "GridFilterModel.h"
#include "GridHeaderView.h"
#include "GridLines.h"
#include "GridRoles.h"
#include "LayoutFile.h"
#include "OpaqueViewport.h"
#include "RowButtonsDelegate.h"
#include "RowNumberHeader.h"
#include "UnboundColumnsModel.h"
#include "MessageService.h"

#include <QApplication>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>

namespace {
// These keys stand for the two unbound columns in saved layouts and in m_fixedColumns; columnKey
// gives them out and columnOfKey turns them back into indexes.
const QString kTickKey = QStringLiteral("#tick");
const QString kOperationsKey = QStringLiteral("#operations");
} // namespace

GridView::GridView(QWidget* parent)
    : QTableView(parent), m_unbound(new UnboundColumnsModel(this)),
      m_filter(new GridFilterModel(this)), m_header(new GridHeaderView(this)) {
    // The chain is joined once and stays: setDataModel later swaps only the source of m_unbound,
    // so the view's model, and with it the selection model, remains tied to m_filter.
    m_filter->setSourceModel(m_unbound);
    setHorizontalHeader(m_header);
    setVerticalHeader(new RowNumberHeader(this));
    setModel(m_filter);
    setItemDelegate(new GridCellDelegate(this));
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    new OpaqueViewport(this);
    // Qt draws no lines with a pen of no style; paintEvent fills them in, solid, at a fraction
    // of the cost. A grid given a pen style of its own is lined by Qt.
    setGridStyle(Qt::NoPen);
    m_header->setSortIndicatorShown(true);
    // Section -1 means that no column carries the indicator until sortBy sets one.
    m_header->setSortIndicator(-1, Qt::AscendingOrder);
    m_header->setSectionsMovable(true);
    m_header->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(m_header, &QHeaderView::sectionClicked, this, &GridView::onHeaderClicked);
    // Hiding a section is reported as a resize to width 0. Skipping that keeps the last real width
    // in m_shownWidths, which saveLayout needs for hidden columns.
    connect(m_header, &QHeaderView::sectionResized, this, [this](int column, int, int width) {
        if (width > 0)
            m_shownWidths.insert(column, width);
    });
    // popup returns at once, so the menu cannot live on the stack; WA_DeleteOnClose frees it,
    // where otherwise each click would leave one more child on the grid until the grid itself
    // goes.
    connect(m_header, &GridHeaderView::filterButtonClicked, this, [this](int column) {
        QMenu* menu = createFilterMenu(column, this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_header->mapToGlobal(m_header->filterButtonRect(column).bottomLeft()));
    });
    // Over empty header space logicalIndexAt gives -1, for which createHeaderMenu offers the
    // column chooser alone.
    connect(m_header, &QWidget::customContextMenuRequested, this, [this](const QPoint& pos) {
        QMenu* menu = createHeaderMenu(m_header->logicalIndexAt(pos), this);
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(m_header->mapToGlobal(pos));
    });
    connect(m_unbound, &QAbstractItemModel::headerDataChanged, this, &GridView::refreshHeaderTick);
    connect(m_unbound, &QAbstractItemModel::modelReset, this, &GridView::refreshHeaderTick);
    connect(m_unbound, &QAbstractItemModel::modelReset, this, &GridView::bindButtons);
    // Passes on single ticks. During setShownTicks the flag holds these back, since that method
    // emits one ticksChanged for the whole run. The change must begin in the tick column and name
    // CheckStateRole among its roles.
    connect(m_unbound, &QAbstractItemModel::dataChanged, this,
            [this](const QModelIndex& from, const QModelIndex&, const QList<int>& roles) {
                if (!m_bulkTicking && from.column() == tickColumn() &&
                    roles.contains(Qt::CheckStateRole))
                    emit ticksChanged();
            });
}

// Takes the place of setModel for callers: the view has to keep m_filter as its model, or the
// mapping between records and shown rows would no longer fit what is on screen.
void GridView::setDataModel(QAbstractItemModel* model) {
    m_unbound->setSourceModel(model);
    refreshHeaderTick();
}

QAbstractItemModel* GridView::dataModel() const {
    return m_unbound->sourceModel();
}

// The model gets the column first, because the width is set on column 0, which is the tick column
// only once it exists.
void GridView::setTickColumn(bool on, const QString& caption) {
    m_unbound->setTickColumn(on, caption);
    m_header->setTickSection(m_unbound->tickColumn());
    if (on)
        setColumnWidth(0, 28);
    refreshHeaderTick();
}

int GridView::tickColumn() const {
    return m_unbound->tickColumn();
}

// Replaces the whole set of buttons; an empty list takes the column away. The old delegate is
// detached before it is deleted, so the view never holds a dangling pointer. m_buttons is null
// while the model changes, so a bindButtons call set off by a model reset finds nothing to attach.
void GridView::setOperationsColumn(const QStringList& buttons, const QString& caption) {
    if (m_buttonsColumn >= 0)
        setItemDelegateForColumn(m_buttonsColumn, nullptr);
    m_buttonsColumn = -1;
    delete m_buttons;
    m_buttons = nullptr;
    m_unbound->setOperationsColumn(!buttons.isEmpty(), caption);
    if (buttons.isEmpty())
        return;
    m_buttons = new RowButtonsDelegate(buttons, this);
    bindButtons();
    // The delegate reports a shown row, which filters and sorting can change, so listeners get the
    // record number instead. Deleting the delegate also ends this connection.
    connect(m_buttons, &RowButtonsDelegate::buttonClicked, this,
            [this](const QModelIndex& index, int button) {
                emit rowButtonClicked(recordOfShownRow(index.row()), button);
            });
}

// Moves the button delegate to where the operations column now stands. With a tick column and five
// data columns that is index 6; after a reset to three data columns it is 4, so 6 is released and
// 4 is bound. Without buttons the target is -1 and the old column is just released.
void GridView::bindButtons() {
    // The operations column moves whenever the data model's columns change.
    const int column = m_buttons ? operationsColumn() : -1;
    if (column == m_buttonsColumn && (column < 0 || itemDelegateForColumn(column) == m_buttons))
        return;
    // The old column is cleared only if it still carries this delegate, so one set there by
    // someone else stays.
    if (m_buttonsColumn >= 0 && itemDelegateForColumn(m_buttonsColumn) == m_buttons)
        setItemDelegateForColumn(m_buttonsColumn, nullptr);
    m_buttonsColumn = column;
    if (m_buttonsColumn >= 0)
        setItemDelegateForColumn(m_buttonsColumn, m_buttons);
}

int GridView::operationsColumn() const {
    return m_unbound->operationsColumn();
}

// An absent column has a negative index, so no real column matches it; callers that may hold -1
// test for that first.
bool GridView::isUnboundColumn(int column) const {
    return column == tickColumn() || column == operationsColumn();
}

int GridView::recordCount() const {
    return m_unbound->rowCount();
}

int GridView::shownRowCount() const {
    return m_filter->rowCount();
}

// Column 0 serves for the mapping because filtering and sorting move whole rows. If records 1 and
// 3 pass the filter and 3 sorts first, shown row 0 is record 3 and shownRecords gives 3, 1.
int GridView::recordOfShownRow(int shownRow) const {
    return m_filter->mapToSource(m_filter->index(shownRow, 0)).row();
}

int GridView::shownRowOfRecord(int record) const {
    return m_filter->mapFromSource(m_unbound->index(record, 0)).row();
}

QList<int> GridView::shownRecords() const {
    QList<int> records;
    for (int r = 0; r < shownRowCount(); ++r)
        records.append(recordOfShownRow(r));
    return records;
}

// Reads from m_unbound, not from the view's model, so records hidden by a filter can be read too.
// This gives the edit value, displayText the text as shown.
QVariant GridView::value(int record, int column) const {
    return m_unbound->index(record, column).data(Qt::EditRole);
}

QString GridView::displayText(int record, int column) const {
    return m_unbound->index(record, column).data(Qt::DisplayRole).toString();
}

bool GridView::setValue(int record, int column, const QVariant& value) {
    return m_unbound->setData(m_unbound->index(record, column), value, Qt::EditRole);
}

bool GridView::removeRecord(int record) {
    return m_unbound->removeRows(record, 1);
}

// The focused record counts only when the selection is empty. Once the user agrees the result is
// true, whatever the single removeRecord calls return.
bool GridView::deleteSelectedRecords() {
    QList<int> records = selectedRecords();
    if (records.isEmpty() && focusedRecord() >= 0)
        records.append(focusedRecord());
    if (records.isEmpty())
        return false;
    const QString question = records.size() == 1
                                 ? Texts::grid(QStringLiteral("Delete record?"))
                                 : Texts::grid(QStringLiteral("Delete all selected records?"));
    if (!MessageService::instance().askYesNo(question))
        return false;
    // From the last to the first, so the records still to go keep their numbers.
    for (auto it = records.crbegin(); it != records.crend(); ++it)
        removeRecord(*it);
    return true;
}

int GridView::focusedRecord() const {
    const QModelIndex current = currentIndex();
    return current.isValid() ? m_filter->mapToSource(current).row() : -1;
}

// The focus may sit in an inner part of a compound editor, so the walk goes up to the widget
// placed directly on the viewport, which is the one the view knows as its editor. With the focus
// outside the grid the walk ends at null and nothing is written.
void GridView::postEdit() {
    if (state() != QAbstractItemView::EditingState)
        return;
    QWidget* editor = QApplication::focusWidget();
    while (editor && editor->parentWidget() != viewport())
        editor = editor->parentWidget();
    if (!editor)
        return;
    // Commit comes before close, as closing alone would drop the typed value. NoHint keeps the
    // view from opening an editor in a neighbouring cell.
    commitData(editor);
    closeEditor(editor, QAbstractItemDelegate::NoHint);
}

// A record hidden by a filter leaves the focus where it was. The current cell goes to the first
// column after the tick column: index 1 when ticks are at 0, and index 0 when tickColumn is -1.
void GridView::setFocusedRecord(int record) {
    const int row = shownRowOfRecord(record);
    if (row >= 0)
        setCurrentIndex(m_filter->index(row, qMax(0, tickColumn() + 1)));
}

QString GridView::fieldName(int column) const {
    const QVariant field = m_unbound->headerData(column, Qt::Horizontal, GridRoles::kFieldNameRole);
    if (field.isValid() && !field.toString().isEmpty())
        return field.toString();
    return m_unbound->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
}

// Unbound columns are passed over, so a caption of theirs cannot be taken for a field. If several
// columns share a name, the first one wins.
int GridView::columnOfField(const QString& name) const {
    for (int c = 0; c < m_unbound->columnCount(); ++c)
        if (!isUnboundColumn(c) && fieldName(c).compare(name, Qt::CaseInsensitive) == 0)
            return c;
    return -1;
}

bool GridView::isTicked(int record) const {
    return m_unbound->isTicked(record);
}

void GridView::setTicked(int record, bool ticked) {
    m_unbound->setTicked(record, ticked);
}

int GridView::tickHeaderState() const {
    return m_unbound->tickHeaderState();
}

void GridView::setTickHeaderState(int state) {
    m_unbound->setTickHeaderState(state);
}

// The list of records is complete before the first tick is set, so a row that moves or vanishes
// from view on being ticked does not upset the loop. Repainting is held off until the end, and
// ticksChanged is emitted once, even when no row is shown.
void GridView::setShownTicks(bool ticked) {
    setUpdatesEnabled(false);
    m_bulkTicking = true;
    for (int record : shownRecords())
        setTicked(record, ticked);
    m_bulkTicking = false;
    setUpdatesEnabled(true);
    emit ticksChanged();
}

// State 1 ticks the shown rows and leaves 0; state 0 unticks them and leaves 1. Without a tick
// column or any record the state does not flip.
void GridView::toggleTickColumn() {
    if (tickColumn() < 0 || recordCount() == 0)
        return;
    const bool tick = tickHeaderState() == 1;
    setShownTicks(tick);
    setTickHeaderState(tick ? 0 : 1);
}

// The state tells what the next click will do, so 0 (it unticks) is drawn as a ticked box.
void GridView::refreshHeaderTick() {
    m_header->setTickSection(tickColumn());
    m_header->setTickState(tickHeaderState() == 0);
}

// tickHeaderClicked goes out before the toggle, so its listeners still see the old ticks and the
// old state.
void GridView::onHeaderClicked(int column) {
    if (column == tickColumn()) {
        emit tickHeaderClicked();
        toggleTickColumn();
        return;
    }
    if (column == operationsColumn() || !m_headerSorting)
        return;
    // The order follows from the indicator as it stands now: ascending on this very column gives
    // descending, anything else gives ascending.
    const Qt::SortOrder order = m_header->sortIndicatorSection() == column &&
                                        m_header->sortIndicatorOrder() == Qt::AscendingOrder
                                    ? Qt::DescendingOrder
                                    : Qt::AscendingOrder;
    sortBy(column, order);
}

void GridView::setColumnFilterable(int column, bool on) {
    m_header->setFilterable(column, on);
}

// Callers pass the full set of wanted values. The header keeps its own mark for an active filter,
// so filters should be set and cleared through these methods and not on m_filter directly, or
// button and rows would disagree.
void GridView::applyColumnFilter(int column, const QStringList& values) {
    m_filter->setColumnFilter(column, QSet<QString>(values.begin(), values.end()));
    m_header->setFilterActive(column, true);
}

void GridView::clearColumnFilter(int column) {
    m_filter->clearColumnFilter(column);
    m_header->setFilterActive(column, false);
}

QMenu* GridView::createFilterMenu(int column, QWidget* parent) {
    auto* menu = new QMenu(parent);
    menu->addAction(Texts::dataFilter(QStringLiteral("(All)")), this,
                    [this, column]() { clearColumnFilter(column); });
    menu->addAction(Texts::dataFilter(QStringLiteral("(Custom...)")), this,
                    [this, column]() { openCustomFilter(column); });
    // The blank tests need no operand, so a condition with just its first operator set is enough.
    const auto addCondition = [this, menu, column](const QString& text,
                                                   FilterCondition::Operator op) {
        menu->addAction(text, this, [this, column, op]() {
            ColumnCondition condition;
            condition.first.op = op;
            applyColumnCondition(column, condition);
        });
    };
    addCondition(Texts::dataFilter(QStringLiteral("(Blanks)")), FilterCondition::Blank);
    addCondition(Texts::dataFilter(QStringLiteral("(NonBlanks)")), FilterCondition::NotBlank);
    menu->addSeparator();
    const QSet<QString> chosen = m_filter->columnFilter(column);
    for (const QString& value : m_filter->distinctValues(column)) {
        if (value.trimmed().isEmpty())
            continue; // "(为空)" stands for them
        QAction* a = menu->addAction(value);
        a->setCheckable(true);
        a->setChecked(chosen.contains(value));
        // The set is read again at each click instead of using `chosen`, which only gives the
        // ticks at opening. Unticking the last value, as with a set of just "A", clears the filter
        // instead of applying an empty set.
        connect(a, &QAction::triggered, this, [this, column, value](bool on) {
            QSet<QString> values = m_filter->columnFilter(column);
            if (on)
                values.insert(value);
            else
                values.remove(value);
            if (values.isEmpty())
                clearColumnFilter(column);
            else
                applyColumnFilter(column, QStringList(values.begin(), values.end()));
        });
    }
    return menu;
}

// An empty condition counts as no filter, so confirming an empty dialog also takes the active mark
// off the header button.
void GridView::applyColumnCondition(int column, const ColumnCondition& condition) {
    if (condition.isEmpty()) {
        clearColumnFilter(column);
        return;
    }
    m_filter->setColumnCondition(column, condition);
    m_header->setFilterActive(column, true);
}

// The dialog is modal and starts from the column's present condition, if it has one; cancelling
// changes nothing.
void GridView::openCustomFilter(int column) {
    CustomFilterDialog dialog(columnCaption(column), m_filter->distinctValues(column), this);
    if (m_filter->hasColumnCondition(column))
        dialog.setCondition(m_filter->columnCondition(column));
    if (dialog.exec() == QDialog::Accepted)
        applyColumnCondition(column, dialog.condition());
}

QMenu* GridView::createHeaderMenu(int column, QWidget* parent) {
    auto* menu = new QMenu(parent);
    if (column >= 0 && !isUnboundColumn(column)) {
        if (m_headerSorting) {
            menu->addAction(Texts::gridPopup(QStringLiteral("Sort Ascending")), this,
                            [this, column]() { sortBy(column, Qt::AscendingOrder); });
            menu->addAction(Texts::gridPopup(QStringLiteral("Sort Descending")), this,
                            [this, column]() { sortBy(column, Qt::DescendingOrder); });
            // Column -1 takes the indicator off the header and asks the filter model for no sort
            // column.
            menu->addAction(Texts::gridPopup(QStringLiteral("Clear Sorting")), this,
                            [this]() { sortBy(-1, Qt::AscendingOrder); });
            menu->addSeparator();
        }
        menu->addAction(Texts::gridPopup(QStringLiteral("Best Fit")), this,
                        [this, column]() { resizeColumnToContents(column); });
        menu->addAction(Texts::gridPopup(QStringLiteral("Best Fit (all columns)")), this,
                        [this]() { resizeColumnsToContents(); });
        menu->addSeparator();
        // The column is only hidden and its data stays in the model; the chooser can bring it back
        // unless setColumnCustomizable has fixed it.
        menu->addAction(Texts::gridPopup(QStringLiteral("Remove This Column")), this,
                        [this, column]() { setColumnHidden(column, true); });
    }
    QMenu* chooser = createColumnChooser(menu);
    menu->addMenu(chooser);
    return menu;
}

// The tick column is never listed, while the operations column is, unless its key has been fixed.
// The chooser belongs to `parent`, so inside the header menu it is freed with that menu.
QMenu* GridView::createColumnChooser(QWidget* parent) {
    auto* menu = new QMenu(Texts::grid(QStringLiteral("Customization")), parent);
    menu->addAction(Texts::grid(QStringLiteral("Click here to show/hide/move columns")))
        ->setEnabled(false);
    menu->addSeparator();
    for (int c = 0; c < m_unbound->columnCount(); ++c) {
        if (c == tickColumn() || !isColumnCustomizable(c))
            continue;
        QAction* a = menu->addAction(columnCaption(c));
        a->setCheckable(true);
        a->setChecked(!isColumnHidden(c));
        // Connected after setChecked, so setting the first state does not itself show or hide a
        // column.
        connect(a, &QAction::toggled, this, [this, c](bool on) { setColumnHidden(c, !on); });
    }
    return menu;
}

void GridView::setColumnCustomizable(const QString& field, bool on) {
    if (on)
        m_fixedColumns.remove(field.toLower());
    else
        m_fixedColumns.insert(field.toLower());
}

// Goes by columnKey, so "#operations" passed to setColumnCustomizable fixes the operations column
// in the same way as a field name.
bool GridView::isColumnCustomizable(int column) const {
    return !m_fixedColumns.contains(columnKey(column).toLower());
}

void GridView::setMultiSelect(bool on) {
    setSelectionMode(on ? QAbstractItemView::ExtendedSelection
                        : QAbstractItemView::SingleSelection);
}

// selectedRows counts only rows selected in full, which SelectRows sees to. The result is in
// ascending record order, not in the order shown, and deleteSelectedRecords relies on that for its
// backward loop.
QList<int> GridView::selectedRecords() const {
    QList<int> records;
    for (const QModelIndex& i : selectionModel()->selectedRows())
        records.append(m_filter->mapToSource(i).row());
    std::sort(records.begin(), records.end());
    return records;
}

void GridView::setFixedRowHeight(int pixels) {
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    // Keeps the minimum from standing above the wanted height, and never raises it: from a minimum
    // of 20, a height of 16 lowers it to 16, while 30 leaves it at 20.
    verticalHeader()->setMinimumSectionSize(qMin(pixels, verticalHeader()->minimumSectionSize()));
    verticalHeader()->setDefaultSectionSize(pixels);
}

void GridView::setHeaderHeight(int pixels) {
    m_header->setFixedHeight(pixels);
}

QString GridView::emptyText() {
    return Texts::grid(QStringLiteral("<No data to display>"));
}

// The base class paints the cells first, as the lines and the empty text go on top of them. Lines
// are limited to the region being repainted.
void GridView::paintEvent(QPaintEvent* event) {
    QTableView::paintEvent(event);
    QPainter painter(viewport());
    if (showGrid() && gridStyle() == Qt::NoPen)
        GridLines::paint(*this, painter, event->region(), gridColour());
    if (shownRowCount() > 0)
        return;
    painter.setPen(palette().color(QPalette::PlaceholderText));
    painter.drawText(viewport()->rect(), Qt::AlignCenter, emptyText());
}

// The style hint returns the colour packed in an int, hence the cast to QRgb.
QColor GridView::gridColour() const {
    QStyleOptionViewItem option;
    initViewItemOption(&option);
    return QColor::fromRgba(QRgb(style()->styleHint(QStyle::SH_Table_GridLineColor, &option, this)));
}

// The modifiers must be Ctrl alone, so Ctrl+Shift+Del goes on to the base class. The key counts as
// handled even when the user declines.
void GridView::keyPressEvent(QKeyEvent* event) {
    if (m_deletingAllowed && event->key() == Qt::Key_Delete &&
        event->modifiers() == Qt::ControlModifier) {
        deleteSelectedRecords();
        return;
    }
    QTableView::keyPressEvent(event);
}

QString GridView::columnCaption(int column) const {
    const QString caption =
        m_unbound->headerData(column, Qt::Horizontal, Qt::DisplayRole).toString();
    return caption.isEmpty() ? columnKey(column) : caption;
}

// Indicator and model are set together, since setting the indicator only draws the arrow.
void GridView::sortBy(int column, Qt::SortOrder order) {
    m_header->setSortIndicator(column, order);
    m_filter->sort(column, order);
}

QString GridView::columnKey(int column) const {
    if (column == tickColumn())
        return kTickKey;
    if (column == operationsColumn())
        return kOperationsKey;
    return fieldName(column);
}

// The reverse of columnKey. A negative result means the grid has no such column now, and
// restoreLayout skips the entry.
int GridView::columnOfKey(const QString& key) const {
    if (key == kTickKey)
        return tickColumn();
    if (key == kOperationsKey)
        return operationsColumn();
    return columnOfField(key);
}

// The section is emptied first, so columns that no longer exist leave no entries behind. An entry
// holds width, visibility and visual position: "120,1,3" is a shown column 120 wide in the fourth
// place, and "90,0,2" a hidden one that was last 90 wide.
void GridView::saveLayout(LayoutFile& file, const QString& section) const {
    file.removeSection(section);
    for (int c = 0; c < m_unbound->columnCount(); ++c) {
        // A hidden column keeps the width it had, for when it is shown again.
        const int width = isColumnHidden(c) ? m_shownWidths.value(c, m_header->defaultSectionSize())
                                            : m_header->sectionSize(c);
        const QString entry = QStringLiteral("%1,%2,%3")
                                  .arg(width)
                                  .arg(isColumnHidden(c) ? 0 : 1)
                                  .arg(m_header->visualIndex(c));
        file.setValue(section, QStringLiteral("Column.") + columnKey(c), entry);
    }
}

// Columns without a usable entry keep their width and visibility, though moves of others may shift
// them. Widths and visibility are applied at once, positions only after all entries are read.
void GridView::restoreLayout(const LayoutFile& file, const QString& section) {
    // Visual positions are applied in ascending order so each move lands where it was saved.
    QMap<int, int> byPosition;
    for (const QString& key : file.keys(section)) {
        if (!key.startsWith(QStringLiteral("Column.")))
            continue;
        // Drops the seven characters of "Column." to get the key.
        const int column = columnOfKey(key.mid(7));
        const QStringList parts = file.value(section, key).split(QLatin1Char(','));
        if (column < 0 || parts.size() != 3)
            continue;
        bool okWidth = false, okPos = false;
        const int width = parts.at(0).toInt(&okWidth);
        const int position = parts.at(2).toInt(&okPos);
        // The width goes before the hiding, so that a shown column's new width reaches
        // m_shownWidths before the section shrinks to 0.
        if (okWidth && width > 0)
            m_header->resizeSection(column, width);
        setColumnHidden(column, parts.at(1) == QStringLiteral("0"));
        if (okPos)
            byPosition.insert(position, column);
    }
    // With columns A B C D and the saved order C A D B, moving C to 0 gives C A B D, A already
    // stands at 1, and moving D to 2 gives C A D B. The current visual index is looked up for each
    // move because earlier moves shift it.
    for (auto it = byPosition.cbegin(); it != byPosition.cend(); ++it) {
        // A layout saved with more columns may name places past the end: position 9 in a grid of
        // six columns becomes 5.
        const int target = qBound(0, it.key(), m_header->count() - 1);
        m_header->moveSection(m_header->visualIndex(it.value()), target);
    }
}

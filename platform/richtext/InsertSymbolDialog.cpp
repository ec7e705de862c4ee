/*
 * Builds a 16-column grid from one fixed string of symbols and reports the picked cell, with a
 * font family, through symbolChosen. The string's order is the grid's order: index i sits in row i
 * / 16, column i % 16, and selectSymbol uses the same mapping to find a cell again. The double
 * click and the insert button both end in choose(), which reads the grid's current cell at that
 * moment.
 */
#include "InsertSymbolDialog.h"

#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int kColumns = 16;
}

QString InsertSymbolDialog::symbols() {
    return QStringLiteral("±×÷≈≠≡≤≥≦≧∞∝∑∏√∛∫∬∮∂∇∆∈∉⊂⊃⊆⊇∩∪∅∀∃¬∧∨⊥∥∠∟⌒⊙△▽□◇○●"
                          "αβγδεζηθικλμνξοπρστυφχψωΑΒΓΔΕΖΗΘΙΚΛΜΝΞΟΠΡΣΤΥΦΧΨΩ"
                          "←↑→↓↔↕⇐⇒⇔↗↘↙↖"
                          "°′″℃℉‰§№※★☆♀♂ⅠⅡⅢⅣⅤⅥⅦⅧⅨⅩⅪⅫ①②③④⑤⑥⑦⑧⑨⑩"
                          "¹²³⁴⁵⁶⁷⁸⁹⁰₁₂₃₄₅₆₇₈₉₀"
                          "、。·ˉˇ¨〃々—～‖…‘’“”〔〕〈〉《》「」『』〖〗【】！（），．：；？");
}

InsertSymbolDialog::InsertSymbolDialog(QWidget* parent) : QDialog(parent) {
    setWindowTitle(QStringLiteral("插入符号"));
    m_font = new QFontComboBox(this);
    m_grid = new QTableWidget(this);
    m_code = new QLabel(this);

    const QString all = symbols();
    const int n = int(all.size());
    m_grid->setColumnCount(kColumns);
    // Rounds up so that a partly filled last row still gets a row: 33 symbols give (33 + 15) / 16
    // = 3 rows.
    m_grid->setRowCount((n + kColumns - 1) / kColumns);
    m_grid->horizontalHeader()->hide();
    m_grid->verticalHeader()->hide();
    m_grid->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_grid->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < kColumns; ++c)
        m_grid->setColumnWidth(c, 30);
    // One QChar makes one cell, so symbols() must stay within characters of a single UTF-16 unit;
    // a surrogate pair would be split over two cells.
    for (int i = 0; i < n; ++i) {
        auto* item = new QTableWidgetItem(QString(all[i]));
        item->setTextAlignment(Qt::AlignCenter);
        m_grid->setItem(i / kColumns, i % kColumns, item);
    }
    m_grid->setMinimumWidth(kColumns * 30 + 24);
    connect(m_grid, &QTableWidget::itemDoubleClicked, this, &InsertSymbolDialog::choose);
    // The code is padded to four hexadecimal digits, so "±" shows as U+00B1. The item is null when
    // the current cell holds none, as in the unused end of the last row, and the label is then
    // cleared.
    connect(m_grid, &QTableWidget::currentItemChanged, this, [this](QTableWidgetItem* item) {
        m_code->setText(item ? QStringLiteral("字符代码：U+%1")
                                  .arg(item->text().at(0).unicode(), 4, 16, QLatin1Char('0'))
                                  .toUpper()
                            : QString());
    });
    // Connected after the box is built, so the font it starts with does not count as a choice and
    // fontFamily() stays empty.
    connect(m_font, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        m_fontChosen = true;
        m_grid->setFont(QFont(f.family(), 14));
    });

    auto* fontRow = new QHBoxLayout;
    // The label's buddy makes "&F" its Alt+F key instead of a literal "&".
    auto* fontLabel = new QLabel(QStringLiteral("字体(&F)："), this);
    fontLabel->setBuddy(m_font);
    fontRow->addWidget(fontLabel);
    fontRow->addWidget(m_font, 1);
    auto* insert = new QPushButton(QStringLiteral("插入(&I)"), this);
    insert->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(insert, &QPushButton::clicked, this, &InsertSymbolDialog::choose);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(m_code, 1);
    buttons->addWidget(insert);
    buttons->addWidget(close);

    auto* top = new QVBoxLayout(this);
    top->addLayout(fontRow);
    top->addWidget(m_grid, 1);
    top->addLayout(buttons);
    // Done after the signals are connected, so the code label is filled for the first symbol too.
    m_grid->setCurrentCell(0, 0);
}

QString InsertSymbolDialog::currentSymbol() const {
    const QTableWidgetItem* item = m_grid->currentItem();
    return item ? item->text() : QString();
}

QString InsertSymbolDialog::fontFamily() const {
    return m_fontChosen ? m_font->currentFont().family() : QString();
}

bool InsertSymbolDialog::selectSymbol(const QString& symbol) {
    const int i = int(symbols().indexOf(symbol));
    // indexOf finds an empty string at 0, so without the first test an empty symbol would select
    // the first cell.
    if (symbol.isEmpty() || i < 0)
        return false;
    m_grid->setCurrentCell(i / kColumns, i % kColumns);
    return true;
}

void InsertSymbolDialog::choose() {
    const QString s = currentSymbol();
    if (!s.isEmpty())
        emit symbolChosen(s, fontFamily());
}

#include "InsertSymbolDialog.h"

#include <QFontComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {
constexpr int Columns = 16;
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
    font_ = new QFontComboBox(this);
    grid_ = new QTableWidget(this);
    code_ = new QLabel(this);

    const QString all = symbols();
    const int n = int(all.size());
    grid_->setColumnCount(Columns);
    grid_->setRowCount((n + Columns - 1) / Columns);
    grid_->horizontalHeader()->hide();
    grid_->verticalHeader()->hide();
    grid_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    grid_->setSelectionMode(QAbstractItemView::SingleSelection);
    for (int c = 0; c < Columns; ++c)
        grid_->setColumnWidth(c, 30);
    for (int i = 0; i < n; ++i) {
        auto* item = new QTableWidgetItem(QString(all[i]));
        item->setTextAlignment(Qt::AlignCenter);
        grid_->setItem(i / Columns, i % Columns, item);
    }
    grid_->setMinimumWidth(Columns * 30 + 24);
    connect(grid_, &QTableWidget::itemDoubleClicked, this, &InsertSymbolDialog::choose);
    connect(grid_, &QTableWidget::currentItemChanged, this, [this](QTableWidgetItem* item) {
        code_->setText(item ? QStringLiteral("字符代码：U+%1")
                                  .arg(item->text().at(0).unicode(), 4, 16, QLatin1Char('0'))
                                  .toUpper()
                            : QString());
    });
    connect(font_, &QFontComboBox::currentFontChanged, this, [this](const QFont& f) {
        fontChosen_ = true;
        grid_->setFont(QFont(f.family(), 14));
    });

    auto* fontRow = new QHBoxLayout;
    // The label's buddy makes "&F" its Alt+F key instead of a literal "&".
    auto* fontLabel = new QLabel(QStringLiteral("字体(&F)："), this);
    fontLabel->setBuddy(font_);
    fontRow->addWidget(fontLabel);
    fontRow->addWidget(font_, 1);
    auto* insert = new QPushButton(QStringLiteral("插入(&I)"), this);
    insert->setDefault(true);
    auto* close = new QPushButton(QStringLiteral("关闭"), this);
    connect(insert, &QPushButton::clicked, this, &InsertSymbolDialog::choose);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    auto* buttons = new QHBoxLayout;
    buttons->addWidget(code_, 1);
    buttons->addWidget(insert);
    buttons->addWidget(close);

    auto* top = new QVBoxLayout(this);
    top->addLayout(fontRow);
    top->addWidget(grid_, 1);
    top->addLayout(buttons);
    grid_->setCurrentCell(0, 0);
}

QString InsertSymbolDialog::currentSymbol() const {
    const QTableWidgetItem* item = grid_->currentItem();
    return item ? item->text() : QString();
}

QString InsertSymbolDialog::fontFamily() const {
    return fontChosen_ ? font_->currentFont().family() : QString();
}

bool InsertSymbolDialog::selectSymbol(const QString& symbol) {
    const int i = int(symbols().indexOf(symbol));
    if (symbol.isEmpty() || i < 0)
        return false;
    grid_->setCurrentCell(i / Columns, i % Columns);
    return true;
}

void InsertSymbolDialog::choose() {
    const QString s = currentSymbol();
    if (!s.isEmpty())
        emit symbolChosen(s, fontFamily());
}

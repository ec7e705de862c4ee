#pragma once

#include <QDialog>

class QFontComboBox;
class QLabel;
class QTableWidget;

// "插入符号": a grid of the symbols a teacher types into questions (mathematics, Greek letters,
// arrows, units, numbered signs, Chinese punctuation); a double click or "插入" inserts the chosen
// one and keeps the dialog open.
class InsertSymbolDialog : public QDialog {
    Q_OBJECT
public:
    explicit InsertSymbolDialog(QWidget* parent = nullptr);

    QString currentSymbol() const;
    // The font the user chose for the symbol (empty until one is chosen: the text's own font).
    QString fontFamily() const;
    bool selectSymbol(const QString& symbol);

    static QString symbols();

signals:
    void symbolChosen(const QString& symbol, const QString& fontFamily);

private:
    void choose();

    QFontComboBox* m_font;
    QTableWidget* m_grid;
    QLabel* m_code;
    bool m_fontChosen = false;
};

#pragma once

#include <QAbstractButton>
#include <QColor>
#include <QList>
#include <QStringList>
#include <QWidget>

class QGridLayout;
class QLabel;
class QScrollArea;
class QStackedWidget;
class QToolButton;

// One tile of a tile screen: a coloured square (normal) or a rectangle of double width (large)
// that shows one or more texts, the first in a larger type. A tile with a detail page opens that
// page when clicked; any other tile only emits clicked().
class TileItem : public QAbstractButton {
    Q_OBJECT
public:
    enum class Size { Normal, Large };

    TileItem(Size size, const QStringList& texts, QWidget* parent = nullptr);

    Size tileSize() const { return m_size; }
    QStringList texts() const { return m_texts; }
    // An index past the last text gives an empty text; setting it adds the missing texts.
    QString tileText(int index) const { return m_texts.value(index); }
    void setTileText(int index, const QString& text);

    QColor color() const { return m_color; }
    void setColor(const QColor& color);

    QWidget* detailPage() const { return m_detailPage; }
    QString detailCaption() const { return m_detailCaption; }
    bool detailTabVisible() const { return m_detailTabVisible; }

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

    // The side of a normal tile and the gap between two tiles; a large tile spans two sides
    // and the gap between them.
    static constexpr int kSide = 128;
    static constexpr int kGap = 8;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    friend class TileControl;
    void updateAccessibleName();

    Size m_size;
    QStringList m_texts;
    QColor m_color;
    QWidget* m_detailPage = nullptr;
    QString m_detailCaption;
    bool m_detailTabVisible = true;
};

// A group of tiles, filled row by row, two normal tiles (or one large tile) a row.
class TileGroup : public QWidget {
    Q_OBJECT
public:
    // Tiles take the colours of the shared palette from `colourOffset` on.
    explicit TileGroup(int colourOffset = 0, QWidget* parent = nullptr);

    TileItem* addTile(const QString& name, TileItem::Size size, const QStringList& texts);
    QList<TileItem*> tiles() const { return m_tiles; }

private:
    QGridLayout* m_grid;
    QList<TileItem*> m_tiles;
    int m_colourOffset;
    int m_row = 0;
    int m_column = 0;
};

// A full-window tile screen: a title over groups of tiles, centred in the control, and detail
// pages that replace the tile screen while open. A detail page shows a tab with its caption;
// clicking the tab (or calling closeDetail) brings the tile screen back.
class TileControl : public QWidget {
    Q_OBJECT
public:
    explicit TileControl(QWidget* parent = nullptr);

    TileGroup* addGroup(const QString& name);
    QList<TileGroup*> groups() const { return m_groups; }
    // Every tile of every group, in group order.
    QList<TileItem*> tiles() const;
    TileItem* tile(const QString& name) const;

    QString title() const;
    void setTitle(const QString& title);

    // The distance of the content from the control's left and right (horizontal) and top and
    // bottom (vertical) edges.
    void setIndents(int horizontal, int vertical);

    // Makes `page` the detail page of `tile` (the control takes the page over).
    void setDetail(TileItem* tile, QWidget* page, const QString& caption, bool showTab = true);
    // The tile whose detail page is open; nullptr on the tile screen.
    TileItem* activeDetailTile() const { return m_active; }
    void openDetail(TileItem* tile);
    void closeDetail();

signals:
    void detailActivated(TileItem* tile);
    void detailDeactivated(TileItem* tile);

private:
    QWidget* buildTileScreen();
    QWidget* buildDetailHost();

    QStackedWidget* m_stack;
    QScrollArea* m_scroll;
    QWidget* m_content;
    QLabel* m_title;
    QWidget* m_groupRow;
    QWidget* m_detailHost;
    QToolButton* m_detailTab;
    QStackedWidget* m_detailPages;
    QList<TileGroup*> m_groups;
    TileItem* m_active = nullptr;
};

// Hides a tile control for the length of a scope (the modal work a tile starts) and shows it
// again however the scope ends, also by an exception.
class TileControlHidden {
public:
    explicit TileControlHidden(TileControl* control);
    ~TileControlHidden();
    TileControlHidden(const TileControlHidden&) = delete;
    TileControlHidden& operator=(const TileControlHidden&) = delete;

private:
    TileControl* m_control;
    bool m_wasVisible;
};

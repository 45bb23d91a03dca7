#pragma once

#include "Ui/Views/Controls/RepeaterItem.h"
#include "Ui/Views/Items/GenericArchiveItem.h"

#include <QColor>
#include <QFont>
#include <QHash>
#include <QImage>
#include <QList>
#include <QMetaObject>
#include <QObject>
#include <QPointer>
#include <QQmlComponent>
#include <QQuickItem>
#include <QRectF>
#include <QSet>
#include <QSize>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>

#include <atomic>
#include <functional>
#include <memory>

class QQuickWindow;

namespace Tavrel::Ui::Views::Items {

class ArchiveCell;
class ArchivePictureLayer;

// The cards of one archive grid and what its cells share: the card's component, the cards no cell holds, the
// cells' size and the room left of the first column, the theme's parts of a card's picture and whether the
// grid's window can show pictures at all. A cell reads all of it here rather than through bindings of its own:
// a scroll makes a row of cells every few frames. A spare card is in no scene and keeps its last archive until a
// cell binds it to another.
//
// UI thread.
class ArchiveCardPool : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    // Makes a card: a GenericArchiveItem whose look binds its popupOpen and hasLiveItems.
    Q_PROPERTY(QQmlComponent *card READ card WRITE setCard NOTIFY cardChanged)
    // No more spares than this: what a shrunk window leaves over goes.
    Q_PROPERTY(int mostSpareCards READ mostSpareCards WRITE setMostSpareCards NOTIFY mostSpareCardsChanged)
    Q_PROPERTY(int spareCards READ spareCards NOTIFY spareCardsChanged)
    Q_PROPERTY(int cellWidth READ cellWidth WRITE setCellWidth NOTIFY layoutChanged)
    Q_PROPERTY(int cellHeight READ cellHeight WRITE setCellHeight NOTIFY layoutChanged)
    // How far right of its cell's left edge the cards' column starts: a grid's centring.
    Q_PROPERTY(int inset READ inset WRITE setInset NOTIFY layoutChanged)
    Q_PROPERTY(QColor foreground READ foreground WRITE setForeground NOTIFY themeChanged)
    Q_PROPERTY(QColor badgeFill READ badgeFill WRITE setBadgeFill NOTIFY themeChanged)
    Q_PROPERTY(QColor badgeBorder READ badgeBorder WRITE setBadgeBorder NOTIFY themeChanged)
    Q_PROPERTY(QColor badgeBorderBottom READ badgeBorderBottom WRITE setBadgeBorderBottom NOTIFY themeChanged)
    Q_PROPERTY(QColor badgeForeground READ badgeForeground WRITE setBadgeForeground NOTIFY themeChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY themeChanged)
    // What lies under the cards: the page's background.
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY themeChanged)
    // The frame's nine-patch picture with its shadow, as the card's frame draws it at rest.
    Q_PROPERTY(QUrl frame READ frame WRITE setFrame NOTIFY themeChanged)
    // The window draws with the software renderer, without the cards' fades, at one device pixel a unit: the
    // only place a picture pays and looks like the live card.
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)

public:
    explicit ArchiveCardPool(QObject *parent = nullptr);
    ~ArchiveCardPool() override;

    [[nodiscard]] QQmlComponent *card() const { return m_card; }
    void setCard(QQmlComponent *card);
    [[nodiscard]] int mostSpareCards() const { return m_mostSpareCards; }
    void setMostSpareCards(int most);
    [[nodiscard]] int spareCards() const { return int(m_spares.size()); }
    [[nodiscard]] int cellWidth() const { return m_cellWidth; }
    void setCellWidth(int width) { assignLayout(m_cellWidth, width); }
    [[nodiscard]] int cellHeight() const { return m_cellHeight; }
    void setCellHeight(int height) { assignLayout(m_cellHeight, height); }
    [[nodiscard]] int inset() const { return m_inset; }
    void setInset(int inset) { assignLayout(m_inset, inset); }
    [[nodiscard]] QColor foreground() const { return m_foreground; }
    void setForeground(const QColor &color) { assignTheme(m_foreground, color); }
    [[nodiscard]] QColor badgeFill() const { return m_badgeFill; }
    void setBadgeFill(const QColor &color) { assignTheme(m_badgeFill, color); }
    [[nodiscard]] QColor badgeBorder() const { return m_badgeBorder; }
    void setBadgeBorder(const QColor &color) { assignTheme(m_badgeBorder, color); }
    [[nodiscard]] QColor badgeBorderBottom() const { return m_badgeBorderBottom; }
    void setBadgeBorderBottom(const QColor &color) { assignTheme(m_badgeBorderBottom, color); }
    [[nodiscard]] QColor badgeForeground() const { return m_badgeForeground; }
    void setBadgeForeground(const QColor &color) { assignTheme(m_badgeForeground, color); }
    [[nodiscard]] qreal cornerRadius() const { return m_cornerRadius; }
    void setCornerRadius(qreal radius) { assignTheme(m_cornerRadius, radius); }
    [[nodiscard]] QColor background() const { return m_background; }
    void setBackground(const QColor &color) { assignTheme(m_background, color); }
    [[nodiscard]] QUrl frame() const { return m_frame; }
    void setFrame(const QUrl &frame);
    [[nodiscard]] QImage frameImage() const { return m_frameImage; }
    [[nodiscard]] bool available() const { return m_available; }

    // A spare card, or a new one, held by `cell` from now on; null without a component that makes cards.
    [[nodiscard]] GenericArchiveItem *take(ArchiveCell *cell);
    // Out of the scene and at rest, kept for the next cell or let go.
    void giveBack(GenericArchiveItem *card);

    void attach(ArchiveCell *cell);
    void detach(ArchiveCell *cell);
    // The window the cells are in, which says whether pictures can show.
    void setWindow(QQuickWindow *window);
    void updateAvailable();
    // A cell's quick click, with its row.
    void invoke(int index, bool select) { Q_EMIT invoked(index, select); }
    // The cell starts its paint at the next turn, with every other cell that asked meanwhile.
    void schedulePaint(ArchiveCell *cell);
    // `painting` runs on the thread pool; its picture goes back to the cell, under `generation`, in one turn of
    // the UI thread with every other picture painted by then.
    void paint(ArchiveCell *cell, quint64 generation, std::function<QImage()> painting);
    // The cell hears of every frame the window swaps until it says it saw the one it waited for; false where the
    // pool knows no window.
    [[nodiscard]] bool watchFrames(ArchiveCell *cell);
    void unwatchFrames(ArchiveCell *cell);
    // The cells lie in `content`: the layer that draws their pictures goes there, made with the first cell.
    void placeLayer(QQuickItem *content);
    // A cell's picture, its place or its state changed: the layer takes every cell's picture again at the next
    // sync.
    void pictureChange();
    [[nodiscard]] const QSet<ArchiveCell *> &cells() const { return m_cells; }
    // The pictures its cells took to show so far: what a benchmark counts to see that a round showed as many.
    [[nodiscard]] quint64 picturesShown() const { return m_picturesShown; }
    void countPictureShown() { ++m_picturesShown; }

Q_SIGNALS:
    void cardChanged();
    void mostSpareCardsChanged();
    void spareCardsChanged();
    void layoutChanged();
    void themeChanged();
    void availableChanged();
    void invoked(int index, bool select);

private:
    struct Paints;
    struct Painting
    {
        ArchiveCell *cell = nullptr;
        quint64 generation = 0;
    };
    void startPaints();
    void takePaints();
    void onFrameSwapped();
    void assignLayout(int &field, int value);
    template<typename T>
    void assignTheme(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        themeChange();
    }
    void themeChange();
    // Made once per card: a cell that takes a card connects nothing.
    void watchCard(GenericArchiveItem *card);
    void cardStateChange(GenericArchiveItem *card);

    QPointer<QQmlComponent> m_card;
    // The cell each card taken is held by.
    QHash<const GenericArchiveItem *, ArchiveCell *> m_holders;
    int m_mostSpareCards = 0;
    QList<GenericArchiveItem *> m_spares;
    QSet<ArchiveCell *> m_cells;
    int m_cellWidth = 0;
    int m_cellHeight = 0;
    int m_inset = 0;
    QColor m_foreground;
    QColor m_badgeFill;
    QColor m_badgeBorder;
    QColor m_badgeBorderBottom;
    QColor m_badgeForeground;
    qreal m_cornerRadius = 0;
    QColor m_background;
    QUrl m_frame;
    QImage m_frameImage;
    bool m_available = false;
    QPointer<QQuickWindow> m_window;
    QMetaObject::Connection m_sceneGraphReady;
    // The cells whose paint starts at the next turn, and the paints under way by their ticket: a cell that goes
    // leaves both, and a picture that comes for a ticket no longer here is dropped.
    QList<ArchiveCell *> m_paintsDue;
    bool m_paintsPosted = false;
    QHash<quint64, Painting> m_paintsRunning;
    quint64 m_lastTicket = 0;
    quint64 m_picturesShown = 0;
    // The pictures painted, shared with the painting threads.
    std::shared_ptr<Paints> m_paints;
    // The cells waiting for a swap, and those being told of one.
    QList<ArchiveCell *> m_watching;
    QList<ArchiveCell *> m_swapping;
    QMetaObject::Connection m_frameSwapped;
    QPointer<ArchivePictureLayer> m_layer;
};

// One cell of an archive grid, and at rest all that is in the scene of it: a clickable, focusable frame (the
// RepeaterItem's quick click, raised through the pool with the cell's row) that shows its card as one picture,
// drawn by the grid's ArchivePictureLayer and painted with QPainter on the thread pool from the card's data:
// the frame with the shadow, title, cover,
// missing-image mark, badges and tag line, over the page's background. The cell binds a card of the pool to its
// archive but keeps it out of the scene while it rests; the card comes into the cell, live, under the pointer,
// pressed, focused or with a popup open, and leaves once the picture shown is its own again. Where no picture can
// show (not the software renderer, fades on, a scaled screen) the card is in the cell and live from the start.
//
// Meant for windows drawn by the software renderer, where every item a cell holds costs each frame of a scroll
// the walk over it, moved or not. The picture has no alpha channel and covers the card and `margin` around it,
// half the room between two cards of a grid, so that the pictures of a grid meet and none overlaps another: the
// layer copies each and draws nothing under it. The shadow, which reaches further (`shadowLeft` and so on out
// from the card's edges), is cut at the picture's edges, and a neighbour's shadow over that half of the room is
// not in it: those are the faint outer rims of the shadow (black at 1.5 and 3 %), a few levels of colour.
//
// The cell paints while its card rests and is shown, once per content; `ready` says the picture shown is the one
// of the content now. Until then it shows the card's frame alone, with nothing in it: one picture painted once
// for every card of that frame, theme and size. A change of content while a paint runs drops the older result.
// Only the card's rectangle takes the pointer. UI thread, apart from the painting itself.
class ArchiveCell : public Tavrel::Ui::Views::Controls::RepeaterItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(int index READ index WRITE setIndex NOTIFY indexChanged REQUIRED)
    // The Archive record the cell shows.
    Q_PROPERTY(QVariant archive READ archive WRITE setArchive NOTIFY archiveChanged REQUIRED)
    Q_PROPERTY(Tavrel::Ui::Views::Items::GenericArchiveItem *card READ card NOTIFY cardChanged)
    // Whether the card may show as a picture at all.
    Q_PROPERTY(bool pictures READ pictures WRITE setPictures NOTIFY stateChanged)
    Q_PROPERTY(bool available READ available NOTIFY stateChanged)
    Q_PROPERTY(bool hovered READ isHovered NOTIFY stateChanged)
    // Not under the pointer, not pressed, not focused and with no menu or flyout open.
    Q_PROPERTY(bool resting READ resting NOTIFY stateChanged)
    // The picture, or the frame until it is painted, is what the cell shows; the card is out of the scene.
    Q_PROPERTY(bool pictureShown READ pictureShown NOTIFY stateChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

public:
    // The shadow around the card, as far as its frame picture reaches, and the picture's margin around the card.
    static constexpr int shadowLeft = 8;
    static constexpr int shadowTop = 6;
    static constexpr int shadowRight = 8;
    static constexpr int shadowBottom = 10;
    static constexpr int margin = 5;
    static constexpr int frameBorder = 24;

    // Everything a picture is painted from; copied to the painting thread.
    struct Look
    {
        QString title;
        QString tags;
        QImage cover;
        bool missingImage = false;
        QString bookmarkText;
        QString newText;
        QFont titleFont;
        QFont tagsFont;
        QFont badgeFont;
        int cardWidth = 0;
        int titleHeight = 0;
        int thumbnailHeight = 0;
        int tagsHeight = 0;
        QColor foreground;
        QColor badgeFill;
        QColor badgeBorder;
        QColor badgeBorderBottom;
        QColor badgeForeground;
        qreal cornerRadius = 0;
        QColor background;
        QImage frame;
        // The missing-image mark, drawn already (the icon set renders on the UI thread only).
        QImage missingIcon;
    };

    explicit ArchiveCell(QQuickItem *parent = nullptr);
    ~ArchiveCell() override;

    [[nodiscard]] int index() const { return m_index; }
    void setIndex(int index);
    [[nodiscard]] QVariant archive() const { return m_archive; }
    void setArchive(const QVariant &archive);
    [[nodiscard]] GenericArchiveItem *card() const { return m_card; }
    [[nodiscard]] ArchiveCardPool *pool() const { return m_pool; }
    [[nodiscard]] bool pictures() const { return m_pictures; }
    void setPictures(bool pictures);
    [[nodiscard]] bool available() const;
    [[nodiscard]] bool isHovered() const { return m_hovered; }
    [[nodiscard]] bool resting() const;
    [[nodiscard]] bool pictureShown() const { return m_pictureShown; }
    [[nodiscard]] bool ready() const { return m_ready; }
    // Where the card lies in the cell, and with it the picture `margin` around it.
    [[nodiscard]] QRectF cardRect() const;
    [[nodiscard]] bool contains(const QPointF &point) const override;

    // The look as set now.
    [[nodiscard]] Look look() const;
    // The picture, the card `margin` in from its edges; null when there is nothing to paint it from. Any thread.
    [[nodiscard]] static QImage paint(const Look &look);
    // The frame alone at the size of `look`, over its background: painted once per frame, colour and size, and
    // shared. UI thread.
    [[nodiscard]] static QImage blankFrame(const Look &look);
    // How many pictures were painted, for the tests: one per content, not per frame.
    [[nodiscard]] int paints() const { return m_paints; }
    // From the layer at its sync, for the cells in its item: brings what the cell shows in line with its state.
    void syncPicture();
    // The picture shown (or the frame alone), and where in the cell: null or empty while it shows none.
    [[nodiscard]] QImage shownPicture() const { return m_shown; }
    [[nodiscard]] QRectF shownRect() const { return m_shown.isNull() ? QRectF() : pictureRect(m_shown.size()); }

    // From the pool.
    void startPaint();
    void paintDone(quint64 generation, QImage picture);
    // After a swap of the window: true once the picture waited for was in it.
    bool frameSwapped();
    void layoutChange();
    void themeChange() { contentChange(); }
    void availableChange();
    void cardLookChange() { contentChange(); }
    void cardStateChange() { updateState(); }

Q_SIGNALS:
    void indexChanged();
    void archiveChanged();
    void cardChanged();
    void stateChanged();
    void readyChanged();
    void contentChanged();
    // Once per picture, after the frame that drew it was swapped to the screen.
    void imageShown();

protected:
    void componentComplete() override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void hoverEnterEvent(QHoverEvent *event) override;
    void hoverLeaveEvent(QHoverEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void focusOutEvent(QFocusEvent *event) override;

private Q_SLOTS:
    // Brings the card's state, its place in the scene and the picture in line with the cell's.
    void updateState();

private:
    void takeCard();
    void releaseCard();
    void placeCard();
    void setHovered(bool hovered);
    void updateStateOnce();
    void contentChange();
    void setReady(bool ready);
    // What the cell shows changed: brought in line at the layer's next sync.
    void pictureChange();
    void schedulePaint();
    void paintAgain();
    void attachToWindow(QQuickWindow *window);
    void watchFrames();
    [[nodiscard]] QRectF pictureRect(QSize size) const;

    int m_index = -1;
    QVariant m_archive;
    QPointer<ArchiveCardPool> m_pool;
    QPointer<GenericArchiveItem> m_card;
    bool m_pictures = true;
    bool m_hovered = false;
    bool m_pictureShown = false;
    bool m_wanted = false;
    bool m_updating = false;
    bool m_updateAgain = false;
    bool m_ready = false;
    bool m_paintScheduled = false;
    bool m_pictureDirty = false;
    bool m_unpaintable = false;
    // Bumped by every change of content; a paint that finishes under an older one is dropped.
    quint64 m_generation = 0;
    // The content generation a paint is under way for, or was shown for.
    quint64 m_painting = 0;
    int m_paints = 0;
    // The picture painted, until the layer takes it to show.
    QImage m_picture;
    QImage m_shown;
    // The layer is to bring m_shown in line at its next sync.
    bool m_syncDue = false;
    QPointer<QQuickWindow> m_window;
    // The cell shows the frame alone, shared by the cards of the same look.
    bool m_blankShown = false;
    bool m_watchingFrames = false;
    // A new picture went into the layer's node and waits for its frame's swap.
    std::atomic<bool> m_drawn = false;
};

// The pictures of a grid's resting cells, all drawn by this one item, which lies under the cells in the item that
// holds them: with a node of its own, every cell cost each frame of a scroll the software renderer's walk over
// the node and its dirty regions; one node for all of them costs that once. The node covers the pictures and the
// room between them, which it fills with the page's background, so that the renderer draws nothing under it; a
// live card, in its cell, lies above. A cell's own opacity is not applied (a grid's cells have none but the
// page's, which is). Made by the pool.
class ArchivePictureLayer : public QQuickItem
{
    Q_OBJECT

public:
    ArchivePictureLayer(ArchiveCardPool *pool, QQuickItem *content);

    // How many times a picture was drawn so far: a change repaints the pictures where it lies, not all of them.
    [[nodiscard]] quint64 picturesDrawn() const { return *m_picturesDrawn; }

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;

private:
    QPointer<ArchiveCardPool> m_pool;
    // Where in the window the layer lay at its last sync.
    QPointF m_syncedAt;
    // Counted by the node, wherever it renders.
    std::shared_ptr<std::atomic<quint64>> m_picturesDrawn = std::make_shared<std::atomic<quint64>>(0);
};

} // namespace Tavrel::Ui::Views::Items

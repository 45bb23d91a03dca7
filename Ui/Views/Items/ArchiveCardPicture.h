#pragma once

#include "Ui/Views/Controls/VirtualImage.h"
#include "Ui/Views/Items/GenericArchiveItem.h"

#include <QColor>
#include <QFont>
#include <QImage>
#include <QMetaObject>
#include <QPointer>
#include <QSize>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <atomic>

class QQuickWindow;
class QSGImageNode;
class QSGTexture;

namespace Tavrel::Ui::Views::Items {

// A resting archive card drawn as one picture: its frame with the shadow, title, cover, missing-image mark,
// badges and tag line, painted with QPainter on the thread pool from the card's data, over the page's background.
// Meant for windows drawn by the software renderer, where a card of live items costs every frame of a scroll the
// drawing of a dozen nodes, their clips and the walk over them. The picture has no alpha channel and covers the
// card and `margin` around it, half the room between two cards of a grid, so that the pictures of a grid meet
// and none overlaps another: the renderer copies each and draws nothing under it. The shadow, which reaches
// further (`shadowLeft` and so on out from the card's edges), is cut at the picture's edges, and a neighbour's
// shadow over that half of the room is not in it: those are the faint outer rims of the shadow (black at 1.5 and
// 3 %), a few levels of colour.
//
// The item covers the card and its margin. It paints while `wanted`, once per content; `ready` says the picture
// shown is the one of the content set now. Until then it shows the card's frame alone, with nothing in it: one
// picture painted once for every card of that frame, theme and size. A change of content while a paint runs drops the older result. UI
// thread, apart from the painting itself.
class ArchiveCardPicture : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    // Painted only while wanted; a content change meanwhile waits for the next want.
    Q_PROPERTY(bool wanted READ wanted WRITE setWanted NOTIFY wantedChanged)
    // The window draws with the software renderer, without the cards' fades, at one device pixel a unit: the
    // only place a picture pays and looks like the live card.
    Q_PROPERTY(bool available READ available NOTIFY availableChanged)
    Q_PROPERTY(bool ready READ ready NOTIFY readyChanged)

    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY contentChanged)
    // The tag line as the card shows it (its first characters).
    Q_PROPERTY(QString tags READ tags WRITE setTags NOTIFY contentChanged)
    // The card whose cover it draws, as the card's image item draws it.
    Q_PROPERTY(Tavrel::Ui::Views::Items::GenericArchiveItem *coverSource READ coverSource WRITE setCoverSource NOTIFY
                   coverSourceChanged)
    Q_PROPERTY(QImage cover READ cover WRITE setCover NOTIFY contentChanged)
    Q_PROPERTY(bool missingImage READ missingImage WRITE setMissingImage NOTIFY contentChanged)
    // A badge's text; empty for none.
    Q_PROPERTY(QString bookmarkText READ bookmarkText WRITE setBookmarkText NOTIFY contentChanged)
    Q_PROPERTY(QString newText READ newText WRITE setNewText NOTIFY contentChanged)
    Q_PROPERTY(QFont titleFont READ titleFont WRITE setTitleFont NOTIFY contentChanged)
    Q_PROPERTY(QFont tagsFont READ tagsFont WRITE setTagsFont NOTIFY contentChanged)
    Q_PROPERTY(QFont badgeFont READ badgeFont WRITE setBadgeFont NOTIFY contentChanged)
    Q_PROPERTY(int titleHeight READ titleHeight WRITE setTitleHeight NOTIFY contentChanged)
    Q_PROPERTY(int tagsHeight READ tagsHeight WRITE setTagsHeight NOTIFY contentChanged)
    Q_PROPERTY(QColor foreground READ foreground WRITE setForeground NOTIFY contentChanged)
    Q_PROPERTY(QColor badgeFill READ badgeFill WRITE setBadgeFill NOTIFY contentChanged)
    Q_PROPERTY(QColor badgeBorder READ badgeBorder WRITE setBadgeBorder NOTIFY contentChanged)
    Q_PROPERTY(QColor badgeBorderBottom READ badgeBorderBottom WRITE setBadgeBorderBottom NOTIFY contentChanged)
    Q_PROPERTY(QColor badgeForeground READ badgeForeground WRITE setBadgeForeground NOTIFY contentChanged)
    Q_PROPERTY(qreal cornerRadius READ cornerRadius WRITE setCornerRadius NOTIFY contentChanged)
    // What lies under the card: the page's background.
    Q_PROPERTY(QColor background READ background WRITE setBackground NOTIFY contentChanged)
    // The frame's nine-patch picture with its shadow, as the card's frame draws it at rest.
    Q_PROPERTY(QUrl frame READ frame WRITE setFrame NOTIFY contentChanged)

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

    explicit ArchiveCardPicture(QQuickItem *parent = nullptr);
    ~ArchiveCardPicture() override;

    [[nodiscard]] bool wanted() const { return m_wanted; }
    void setWanted(bool wanted);
    [[nodiscard]] bool available() const { return m_available; }
    [[nodiscard]] bool ready() const { return m_ready; }

    [[nodiscard]] QString title() const { return m_look.title; }
    void setTitle(const QString &title) { assign(m_look.title, title); }
    [[nodiscard]] QString tags() const { return m_look.tags; }
    void setTags(const QString &tags) { assign(m_look.tags, tags); }
    [[nodiscard]] GenericArchiveItem *coverSource() const { return m_coverSource; }
    void setCoverSource(GenericArchiveItem *source);
    [[nodiscard]] QImage cover() const { return m_look.cover; }
    void setCover(const QImage &cover);
    [[nodiscard]] bool missingImage() const { return m_look.missingImage; }
    void setMissingImage(bool missing) { assign(m_look.missingImage, missing); }
    [[nodiscard]] QString bookmarkText() const { return m_look.bookmarkText; }
    void setBookmarkText(const QString &text) { assign(m_look.bookmarkText, text); }
    [[nodiscard]] QString newText() const { return m_look.newText; }
    void setNewText(const QString &text) { assign(m_look.newText, text); }
    [[nodiscard]] QFont titleFont() const { return m_look.titleFont; }
    void setTitleFont(const QFont &font) { assign(m_look.titleFont, font); }
    [[nodiscard]] QFont tagsFont() const { return m_look.tagsFont; }
    void setTagsFont(const QFont &font) { assign(m_look.tagsFont, font); }
    [[nodiscard]] QFont badgeFont() const { return m_look.badgeFont; }
    void setBadgeFont(const QFont &font) { assign(m_look.badgeFont, font); }
    [[nodiscard]] int titleHeight() const { return m_look.titleHeight; }
    void setTitleHeight(int height) { assign(m_look.titleHeight, height); }
    [[nodiscard]] int tagsHeight() const { return m_look.tagsHeight; }
    void setTagsHeight(int height) { assign(m_look.tagsHeight, height); }
    [[nodiscard]] QColor foreground() const { return m_look.foreground; }
    void setForeground(const QColor &color) { assign(m_look.foreground, color); }
    [[nodiscard]] QColor badgeFill() const { return m_look.badgeFill; }
    void setBadgeFill(const QColor &color) { assign(m_look.badgeFill, color); }
    [[nodiscard]] QColor badgeBorder() const { return m_look.badgeBorder; }
    void setBadgeBorder(const QColor &color) { assign(m_look.badgeBorder, color); }
    [[nodiscard]] QColor badgeBorderBottom() const { return m_look.badgeBorderBottom; }
    void setBadgeBorderBottom(const QColor &color) { assign(m_look.badgeBorderBottom, color); }
    [[nodiscard]] QColor badgeForeground() const { return m_look.badgeForeground; }
    void setBadgeForeground(const QColor &color) { assign(m_look.badgeForeground, color); }
    [[nodiscard]] qreal cornerRadius() const { return m_look.cornerRadius; }
    void setCornerRadius(qreal radius) { assign(m_look.cornerRadius, radius); }
    [[nodiscard]] QColor background() const { return m_look.background; }
    void setBackground(const QColor &color) { assign(m_look.background, color); }
    [[nodiscard]] QUrl frame() const { return m_frame; }
    void setFrame(const QUrl &frame);

    // The look as set now, at the item's size (the card inside its shadow).
    [[nodiscard]] Look look() const;
    // The picture, the card `margin` in from its edges; null when there is nothing to paint it from. Any thread.
    [[nodiscard]] static QImage paint(const Look &look);
    // The frame alone at the size of `look`, over its background: painted once per frame, colour and size, and
    // shared. UI thread.
    [[nodiscard]] static QImage blankFrame(const Look &look);
    // How many pictures were painted, for the tests: one per content, not per frame.
    [[nodiscard]] int paints() const { return m_paints; }

Q_SIGNALS:
    void wantedChanged();
    void coverSourceChanged();
    void availableChanged();
    void readyChanged();
    void contentChanged();
    // Once per picture, after the frame that drew it was swapped to the screen.
    void imageShown();

protected:
    QSGNode *updatePaintNode(QSGNode *oldNode, UpdatePaintNodeData *data) override;
    void itemChange(ItemChange change, const ItemChangeData &value) override;
    void geometryChange(const QRectF &newGeometry, const QRectF &oldGeometry) override;
    void releaseResources() override;

private:
    template<typename T>
    void assign(T &field, const T &value)
    {
        if (field == value)
            return;
        field = value;
        contentChange();
    }
    void contentChange();
    void setReady(bool ready);
    void schedulePaint();
    void paintAgain();
    QCoro::Task<> paintAndShow(quint64 generation, Look look);
    void attachToWindow(QQuickWindow *window);
    void updateAvailable();
    void watchFrames();
    void onFrameSwapped();
    // An image node showing all of `texture`, `size` pixels, unscaled.
    [[nodiscard]] QSGImageNode *pictureNode(QSGTexture *texture, QSize size, bool ownsTexture) const;

    Look m_look;
    QUrl m_frame;
    // The picture painted, until its texture is made.
    QImage m_picture;
    bool m_wanted = false;
    bool m_available = false;
    bool m_ready = false;
    bool m_paintScheduled = false;
    bool m_pictureDirty = false;
    bool m_unpaintable = false;
    // Bumped by every change of content; a paint that finishes under an older one is dropped.
    quint64 m_generation = 0;
    // The content generation a paint is under way for, or was shown for.
    quint64 m_painting = 0;
    int m_paints = 0;
    QPointer<QQuickWindow> m_window;
    QPointer<GenericArchiveItem> m_coverSource;
    QMetaObject::Connection m_coverChanged;
    // The node shows the frame alone, shared by the cards of the window.
    bool m_blankShown = false;
    QMetaObject::Connection m_sceneGraphReady;
    QMetaObject::Connection m_swapped;
    // A new picture went into the scene graph and waits for its frame's swap.
    std::atomic<bool> m_drawn = false;
};

} // namespace Tavrel::Ui::Views::Items

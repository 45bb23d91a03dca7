#pragma once

#include "Shared/Extensions/AsyncAction.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/ViewModels/Items/ArchiveItemViewModel.h"
#include "Ui/Views/Controls/VirtualImage.h"

#include <QFont>
#include <QImage>
#include <QPointF>
#include <QPointer>
#include <QQuickItem>
#include <QRectF>
#include <QSizeF>
#include <QTimer>
#include <QVariant>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <memory>

namespace Tavrel::Shared::Services {
class PlatformService;
class SettingsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Ui::Views::Items {

// The archive card of the archive grids (its look is DefaultArchiveItem.qml, the grids' cell ArchiveCell).
// The card owns a view model of its own, taken from the container, and binds it to the archive it is given,
// with its thumbnail decoded at the card's decode size; it fades in when the thumbnail is there and is hidden
// while the next one loads, shows the archive's tags after the mouse rests on the tag line, and offers opening
// the archive behind the current tab and downloading it.
//
// UI thread. Grids recycle cards: every new archive is a new load; an archive already shown changes nothing.
class GenericArchiveItem : public QQuickItem
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::ArchiveItemViewModel *viewModel READ viewModel CONSTANT)
    // The card's data: an archive record; anything else leaves the card as it is.
    Q_PROPERTY(QVariant archive READ archive WRITE setArchive NOTIFY archiveChanged)
    Q_PROPERTY(int decodePixelWidth READ decodePixelWidth WRITE setDecodePixelWidth NOTIFY decodePixelWidthChanged)
    Q_PROPERTY(
        int decodePixelHeight READ decodePixelHeight WRITE setDecodePixelHeight NOTIFY decodePixelHeightChanged)
    // The element that fades; the card itself when the look names none.
    Q_PROPERTY(QQuickItem *fadeTarget READ fadeTarget WRITE setFadeTarget NOTIFY fadeTargetChanged)
    // The look's image item: the card hands it every picture the view model publishes.
    Q_PROPERTY(Tavrel::Ui::Views::Controls::VirtualImage *thumbnailView READ thumbnailView WRITE setThumbnailView
                   NOTIFY thumbnailViewChanged)
    // Written by the look while its tags flyout is shown.
    Q_PROPERTY(bool tagsFlyoutOpen READ tagsFlyoutOpen WRITE setTagsFlyoutOpen NOTIFY tagsFlyoutOpenChanged)
    // Whether the view model had the card shown (at full opacity or fading in) rather than hidden. The look lays
    // out its texts only then: a grid makes a screenful of cards at once, and their texts would otherwise all be
    // laid out in that one frame, before any of them can be seen.
    Q_PROPERTY(bool shown READ isShown NOTIFY shownChanged)
    // What the look shows of the view model, read here rather than by the look's bindings: a grid binds and shows
    // a row of cards at a time, and every text a binding reads through the view model is made a value of the
    // script engine's heap, whose collections then hold up a frame of the scroll now and then. The title and the
    // tag line as the look writes them; the tag line only while shown, its first characters.
    Q_PROPERTY(QString title READ title NOTIFY titleChanged FINAL)
    Q_PROPERTY(QString tagLine READ tagLine NOTIFY tagLineChanged FINAL)
    // The badges' texts, empty for none: the bookmark's page of the pages, and "New!".
    Q_PROPERTY(bool bookmarked READ bookmarked NOTIFY badgesChanged FINAL)
    Q_PROPERTY(QString bookmarkText READ bookmarkText NOTIFY badgesChanged FINAL)
    Q_PROPERTY(bool isNew READ isNew NOTIFY badgesChanged FINAL)
    Q_PROPERTY(QString newText READ newText NOTIFY badgesChanged FINAL)
    Q_PROPERTY(bool missingImage READ missingImage NOTIFY missingImageChanged FINAL)
    // The view model's picture now, kept here so that a picture of the card and a look made later both show it
    // at once; the view model's next picture replaces one set from outside.
    Q_PROPERTY(QImage cover READ cover WRITE setCover NOTIFY coverChanged FINAL)
    // The fonts of the title and the tag line, and the lines' heights they give, known without laying out a text:
    // a resting card has no text items.
    Q_PROPERTY(QFont titleFont READ titleFont WRITE setTitleFont NOTIFY fontsChanged FINAL)
    Q_PROPERTY(QFont tagsFont READ tagsFont WRITE setTagsFont NOTIFY fontsChanged FINAL)
    Q_PROPERTY(int titleHeight READ titleHeight NOTIFY fontsChanged FINAL)
    Q_PROPERTY(int tagsHeight READ tagsHeight NOTIFY fontsChanged FINAL)
    // The look's state, which a grid's cell sets and reads for every card it binds: typed here, a cell pays no
    // lookup among the look's own properties. The look makes its live items while `live` and lets them go once
    // it is not and a picture of the card (`pictureShown`) shows in their place; its frame follows `hovered`,
    // `pressed` and `focused`. The look binds `popupOpen` (its menu or tags flyout open) and `hasLiveItems`.
    Q_PROPERTY(bool live READ live WRITE setLive NOTIFY liveChanged FINAL)
    Q_PROPERTY(bool pictureShown READ pictureShown WRITE setPictureShown NOTIFY pictureShownChanged FINAL)
    Q_PROPERTY(bool hovered READ hovered WRITE setHovered NOTIFY hoveredChanged FINAL)
    Q_PROPERTY(bool pressed READ pressed WRITE setPressed NOTIFY pressedChanged FINAL)
    Q_PROPERTY(bool focused READ focused WRITE setFocused NOTIFY focusedChanged FINAL)
    Q_PROPERTY(bool popupOpen READ popupOpen WRITE setPopupOpen NOTIFY popupOpenChanged FINAL)
    Q_PROPERTY(bool hasLiveItems READ hasLiveItems WRITE setHasLiveItems NOTIFY hasLiveItemsChanged FINAL)

public:
    // The card's fixed measures (`GenericArchiveItem.CardWidth` in QML); its title and tag lines are as high as
    // their text.
    enum Measure {
        CardWidth = 200,
        ThumbnailHeight = 275,
        // Above and below the title's text.
        TitlePadding = 1,
    };
    Q_ENUM(Measure)

    static constexpr int fadeDuration = 150;
    // A line of 200 px never shows more: the rest would be laid out only to be cut off.
    static constexpr int tagLineLength = 160;
    static constexpr int desktopTagsDelay = 500;
    static constexpr int otherTagsDelay = 300;

    explicit GenericArchiveItem(QQuickItem *parent = nullptr);
    ~GenericArchiveItem() override;

    [[nodiscard]] Shared::ViewModels::Items::ArchiveItemViewModel *viewModel() const { return m_viewModel.get(); }
    [[nodiscard]] QVariant archive() const { return m_archive; }
    void setArchive(const QVariant &archive);
    [[nodiscard]] int decodePixelWidth() const { return m_decodePixelWidth; }
    void setDecodePixelWidth(int width);
    [[nodiscard]] int decodePixelHeight() const { return m_decodePixelHeight; }
    void setDecodePixelHeight(int height);
    [[nodiscard]] QQuickItem *fadeTarget() const;
    void setFadeTarget(QQuickItem *target);
    [[nodiscard]] Controls::VirtualImage *thumbnailView() const { return m_thumbnailView; }
    void setThumbnailView(Controls::VirtualImage *view);
    [[nodiscard]] bool tagsFlyoutOpen() const { return m_tagsFlyoutOpen; }
    void setTagsFlyoutOpen(bool open);

    // The view model's show and hide: a fade-in over 150 ms (or at once) and an instant hide; neither waits.
    QCoro::Task<> showCard(bool animate);
    QCoro::Task<> hideCard(bool animate);
    // The opacity set at the end of a fade-in is still to come.
    [[nodiscard]] bool fadeEndPending() const { return m_fadeEnd.isActive(); }
    [[nodiscard]] bool isShown() const { return m_shown; }
    [[nodiscard]] QString title() const { return m_title; }
    [[nodiscard]] QString tagLine() const { return m_tagLine; }
    [[nodiscard]] bool bookmarked() const { return m_bookmarked; }
    [[nodiscard]] QString bookmarkText() const { return m_bookmarkText; }
    [[nodiscard]] bool isNew() const { return m_isNew; }
    [[nodiscard]] QString newText() const { return m_newText; }
    [[nodiscard]] bool missingImage() const { return m_missingImage; }
    [[nodiscard]] QImage cover() const { return m_cover; }
    void setCover(const QImage &cover);
    [[nodiscard]] QFont titleFont() const { return m_titleFont; }
    void setTitleFont(const QFont &font);
    [[nodiscard]] QFont tagsFont() const { return m_tagsFont; }
    void setTagsFont(const QFont &font);
    [[nodiscard]] int titleHeight() const { return m_titleHeight; }
    [[nodiscard]] int tagsHeight() const { return m_tagsHeight; }
    [[nodiscard]] bool live() const { return m_live; }
    void setLive(bool live) { assignState(m_live, live, &GenericArchiveItem::liveChanged); }
    [[nodiscard]] bool pictureShown() const { return m_pictureShown; }
    void setPictureShown(bool shown) { assignState(m_pictureShown, shown, &GenericArchiveItem::pictureShownChanged); }
    [[nodiscard]] bool hovered() const { return m_hovered; }
    void setHovered(bool hovered) { assignState(m_hovered, hovered, &GenericArchiveItem::hoveredChanged); }
    [[nodiscard]] bool pressed() const { return m_pressed; }
    void setPressed(bool pressed) { assignState(m_pressed, pressed, &GenericArchiveItem::pressedChanged); }
    [[nodiscard]] bool focused() const { return m_focused; }
    void setFocused(bool focused) { assignState(m_focused, focused, &GenericArchiveItem::focusedChanged); }
    [[nodiscard]] bool popupOpen() const { return m_popupOpen; }
    void setPopupOpen(bool open) { assignState(m_popupOpen, open, &GenericArchiveItem::popupOpenChanged); }
    [[nodiscard]] bool hasLiveItems() const { return m_hasLiveItems; }
    void setHasLiveItems(bool has) { assignState(m_hasLiveItems, has, &GenericArchiveItem::hasLiveItemsChanged); }
    // The height of a line of Text in `font`, `padding` above and below, as the Text lays it out.
    [[nodiscard]] static int lineHeight(const QFont &font, int padding);
    void finishFade();

    // The tag line under the pointer. Only a mouse counts (`pointerType` as QPointingDevice::PointerType);
    // positions are relative to the tag line.
    Q_INVOKABLE void tagsPointerEntered(int pointerType, QPointF position);
    Q_INVOKABLE void tagsPointerMoved(QPointF position);
    Q_INVOKABLE void tagsPointerExited();
    [[nodiscard]] bool hoverPending() const { return m_hoverPending; }
    [[nodiscard]] int tagsDelay() const { return m_tagsTimer.interval(); }
    [[nodiscard]] bool tagsDelayRunning() const { return m_tagsTimer.isActive(); }
    // The end of the rest on the tag line: asks the look for the flyout when the pointer is still there.
    void tagsDelayElapsed();
    // Where the flyout of `size` goes, in the tag line's coordinates (`tagLine` its rectangle there): placed by
    // the "TagsPopup" setting and moved to the pointer.
    Q_INVOKABLE QPointF tagsFlyoutPosition(QRectF tagLine, QSizeF size) const;
    [[nodiscard]] static QPointF tagsFlyoutPosition(Shared::Models::TagsPopupLocation location, QRectF tagLine,
                                                    QSizeF size, QPointF pointer);

    // The archive in a tab behind the current one.
    Q_INVOKABLE void openTab();
    QCoro::Task<> openTabAsync();
    // The archive file, saved where the user chooses.
    Q_INVOKABLE void download();
    QCoro::Task<> downloadAsync();

    // A tankoubon record: this program has no view for tankoubons, so instead of asking the server for one
    // the user is told so. True when the record is one.
    [[nodiscard]] static bool refuseTankoubon(const Shared::Models::Main::Archive &archive);

Q_SIGNALS:
    void archiveChanged();
    void decodePixelWidthChanged();
    void decodePixelHeightChanged();
    void fadeTargetChanged();
    void thumbnailViewChanged();
    void tagsFlyoutOpenChanged();
    void shownChanged();
    void titleChanged();
    void tagLineChanged();
    void badgesChanged();
    void missingImageChanged();
    void coverChanged();
    void fontsChanged();
    void liveChanged();
    void pictureShownChanged();
    void hoveredChanged();
    void pressedChanged();
    void focusedChanged();
    void popupOpenChanged();
    void hasLiveItemsChanged();
    // Any of what a picture of the card shows changed: title, tag line, badges, missing image, cover, fonts.
    void lookChanged();
    // The look opens the tags flyout at tagsFlyoutPosition().
    void tagsFlyoutRequested();

protected:
    void componentComplete() override;

private:
    // Written only when it differs: the look answers some changes in script.
    void assignState(bool &field, bool value, void (GenericArchiveItem::*changed)())
    {
        if (field == value)
            return;
        field = value;
        Q_EMIT(this->*changed)();
    }
    void bind();
    void setShown(bool shown);
    void stopFade();
    void showThumbnail();
    void updateTitle();
    void updateTagLine();
    void updateBadges();
    void updateMissingImage();
    void updateLineHeights();

    std::shared_ptr<Shared::ViewModels::Items::ArchiveItemViewModel> m_viewModel;
    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    Shared::Extensions::AsyncAction<bool>::Subscription m_showSubscription = 0;
    Shared::Extensions::AsyncAction<bool>::Subscription m_hideSubscription = 0;
    QVariant m_archive;
    int m_decodePixelWidth = 0;
    int m_decodePixelHeight = 0;
    QPointer<QQuickItem> m_fadeTarget;
    QPointer<Controls::VirtualImage> m_thumbnailView;
    QTimer m_fadeEnd;
    QTimer m_tagsTimer;
    QPointF m_pointer;
    bool m_hoverPending = false;
    bool m_tagsFlyoutOpen = false;
    bool m_completed = false;
    bool m_shown = false;
    QString m_title;
    QString m_tagLine;
    bool m_bookmarked = false;
    QString m_bookmarkText;
    bool m_isNew = false;
    QString m_newText;
    bool m_missingImage = false;
    QImage m_cover;
    QFont m_titleFont;
    QFont m_tagsFont;
    int m_titleHeight = 0;
    int m_tagsHeight = 0;
    bool m_live = true;
    bool m_pictureShown = false;
    bool m_hovered = false;
    bool m_pressed = false;
    bool m_focused = false;
    bool m_popupOpen = false;
    bool m_hasLiveItems = false;
};

} // namespace Tavrel::Ui::Views::Items

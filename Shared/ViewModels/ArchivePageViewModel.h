#pragma once

#include "Shared/ViewModels/Base/ArchiveBaseViewModel.h"
#include "Shared/ViewModels/ImagePageSetListModel.h"
#include "Shared/ViewModels/ReaderImageSetListModel.h"
#include "Shared/ViewModels/ReaderSpreadBuilder.h"

#include <QList>
#include <qcoro/qcorotask.h>

#include <memory>
#include <optional>

namespace Tavrel::Shared::Services {
class IDispatcherService;
class ImagesService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {

// One archive tab: the page overview, the reader's spreads and position, its display values (read from the
// settings once, never stored from here) and moving to a neighbour in the group the tab was opened from.
class ArchivePageViewModel : public Tavrel::Shared::ViewModels::Base::ArchiveBaseViewModel
{
    Q_OBJECT
    Q_PROPERTY(bool canGoNext READ canGoNext NOTIFY canGoNextChanged)
    Q_PROPERTY(bool canGoPrev READ canGoPrev NOTIFY canGoPrevChanged)
    Q_PROPERTY(Tavrel::Shared::ViewModels::ImagePageSetListModel *archiveImages READ archiveImages CONSTANT)
    Q_PROPERTY(Tavrel::Shared::ViewModels::ReaderImageSetListModel *archiveImagesReader READ archiveImagesReader
                   CONSTANT)
    Q_PROPERTY(int readerIndex READ readerIndex WRITE setReaderIndex NOTIFY readerProgressChanged)
    Q_PROPERTY(int readerProgress READ readerProgress NOTIFY readerProgressChanged)
    Q_PROPERTY(int zoomValue READ zoomValue WRITE setZoomValue NOTIFY zoomValueChanged)
    Q_PROPERTY(double zoomFactor READ zoomFactor WRITE setZoomFactor NOTIFY zoomFactorChanged)
    Q_PROPERTY(bool fitToWidth READ fitToWidth WRITE setFitToWidth NOTIFY fitToWidthChanged)
    Q_PROPERTY(int fitScaleLimit READ fitScaleLimit WRITE setFitScaleLimit NOTIFY fitScaleLimitChanged)
    Q_PROPERTY(bool readRtl READ readRtl WRITE setReadRtl NOTIFY readRtlChanged)
    Q_PROPERTY(bool twoPages READ twoPages WRITE setTwoPages NOTIFY twoPagesChanged)
    Q_PROPERTY(bool setBuilder READ setBuilder WRITE setSetBuilder NOTIFY setBuilderChanged)
    Q_PROPERTY(bool useVerticalReader READ useVerticalReader WRITE setUseVerticalReader NOTIFY
                   useVerticalReaderChanged)
    Q_PROPERTY(bool loadingImages READ loadingImages NOTIFY loadingImagesChanged)
    Q_PROPERTY(bool loadingIndeterminate READ loadingIndeterminate NOTIFY loadingIndeterminateChanged)
    Q_PROPERTY(int buildProgress READ buildProgress NOTIFY buildProgressChanged)
    Q_PROPERTY(int buildMax READ buildMax NOTIFY buildMaxChanged)
    Q_PROPERTY(bool showReader READ showReader WRITE setShowReader NOTIFY showReaderChanged)
    Q_PROPERTY(bool useAutoplay READ useAutoplay WRITE setUseAutoplay NOTIFY useAutoplayChanged)

public:
    ArchivePageViewModel(std::shared_ptr<Services::SettingsService> settings,
                         std::shared_ptr<Services::ArchivesService> archives,
                         std::shared_ptr<Services::IDispatcherService> dispatcher,
                         std::shared_ptr<Services::ApiService> api, std::shared_ptr<Services::PlatformService> platform,
                         std::shared_ptr<Services::TabsService> tabs, std::shared_ptr<Services::ImagesService> images,
                         QObject *parent = nullptr);
    ~ArchivePageViewModel() override;

    [[nodiscard]] const QList<Models::Main::Archive> &group() const { return m_group; }
    void setGroup(QList<Models::Main::Archive> group);
    [[nodiscard]] bool canGoNext() const { return neighbour(1).has_value(); }
    [[nodiscard]] bool canGoPrev() const { return neighbour(-1).has_value(); }

    [[nodiscard]] ImagePageSetListModel *archiveImages() { return &m_archiveImages; }
    [[nodiscard]] ReaderImageSetListModel *archiveImagesReader() { return &m_archiveImagesReader; }

    // The spread shown, none before one is chosen or after the spreads were rebuilt.
    [[nodiscard]] std::optional<ReaderImageSet> readerContent() const { return m_readerContent; }
    [[nodiscard]] int readerIndex() const { return m_readerIndex; }
    // A value outside the spreads changes nothing.
    void setReaderIndex(int index);
    // 1-based number of the last page the shown spread shows; 0 without pages.
    [[nodiscard]] int readerProgress() const;

    [[nodiscard]] int zoomValue() const { return m_zoomValue; }
    void setZoomValue(int value);
    [[nodiscard]] double zoomFactor() const { return m_zoomFactor; }
    void setZoomFactor(double value);
    [[nodiscard]] bool fitToWidth() const { return m_fitToWidth; }
    void setFitToWidth(bool value);
    [[nodiscard]] int fitScaleLimit() const { return m_fitScaleLimit; }
    void setFitScaleLimit(int value);
    [[nodiscard]] bool readRtl() const { return m_options.readRtl; }
    void setReadRtl(bool value);
    [[nodiscard]] bool twoPages() const { return m_options.twoPages; }
    void setTwoPages(bool value);
    [[nodiscard]] bool setBuilder() const { return m_options.setBuilder; }
    void setSetBuilder(bool value);
    [[nodiscard]] bool useVerticalReader() const { return m_options.verticalReader; }
    void setUseVerticalReader(bool value);

    [[nodiscard]] bool loadingImages() const { return m_loadingImages; }
    [[nodiscard]] bool loadingIndeterminate() const { return m_loadingIndeterminate; }
    [[nodiscard]] int buildProgress() const { return m_buildProgress; }
    [[nodiscard]] int buildMax() const { return m_buildMax; }
    [[nodiscard]] bool showReader() const { return m_showReader; }
    // Also turns the tab's controls off while shown and on again when hidden, every time it is written.
    void setShowReader(bool value);
    [[nodiscard]] bool useAutoplay() const { return m_useAutoplay; }
    void setUseAutoplay(bool value);

    // Net pages turned forward since the reader opened; kept by the view.
    int pagesAdvanced = 0;
    // Set by the tab when it closes; a build under way stops before its next page.
    void dispose() { m_disposed = true; }
    [[nodiscard]] bool disposed() const { return m_disposed; }

    // Fills the overview from the server's page list. A call while one runs returns at once. A list whose server
    // job failed (or could not be followed) is not used: the overview stays empty and the refresh button shows.
    QCoro::Task<> loadImages(bool animate);
    // Rebuilds the spreads from the overview with the current display values. A newer build makes an older one
    // stop and drop what it made, so the reader only ever holds one build's spreads.
    QCoro::Task<> createImageSets();
    // The record, the page list and the spreads again. A call while one runs returns at once.
    QCoro::Task<> reload(bool animate);
    // To the group member `delta` places away; nothing without one.
    QCoro::Task<> prevNextArchive(int delta);
    // Another archive, without a group.
    QCoro::Task<> openArchive(Models::Main::Archive archive);
    // Looks the archive's bookmark up again in the current profile (it may have changed in another tab).
    Q_INVOKABLE void reloadBookmarkedObject();

    Q_INVOKABLE void reloadCommand(bool animate);
    Q_INVOKABLE void prevNextArchiveCommand(int delta);

    // Reading progress. Run once when the tab is first shown: a bookmark whose page differs from the server's
    // progress lets the user pick one of the two.
    QCoro::Task<> handleConflict();
    // Run each time the reader is closed or hidden, with the tab's flag that the archive was new when the reader
    // opened: clears the new flag by the user's rule, offers to remove or add the bookmark and keeps the page
    // reached. Gives the flag's new value. Without a spread shown, or after a failed page list, it changes nothing.
    QCoro::Task<bool> saveReaderData(bool wasNew);
    // Clears the archive's new flag on the server; true when the server did.
    QCoro::Task<bool> clearNew();

    // The archive was new when the reader last opened, and the add-bookmark question has not been asked since.
    [[nodiscard]] bool wasNew() const { return m_wasNew; }
    // The user closes the reader: hidden, its data saved with the tab's flag, the pages turned counted afresh.
    QCoro::Task<> closeReader();
    // The reader is hidden while shown (before moving to another archive or rebuilding the spreads): its data
    // saved with the tab's flag. A second one while the first is still asking returns at once.
    QCoro::Task<> leaveReader();
    Q_INVOKABLE void handleConflictCommand();
    Q_INVOKABLE void closeReaderCommand();
    Q_INVOKABLE void leaveReaderCommand();

Q_SIGNALS:
    void canGoNextChanged();
    void canGoPrevChanged();
    void readerContentChanged();
    void readerProgressChanged();
    void zoomValueChanged();
    void zoomFactorChanged();
    void fitToWidthChanged();
    void fitScaleLimitChanged();
    void readRtlChanged();
    void twoPagesChanged();
    void setBuilderChanged();
    void useVerticalReaderChanged();
    void loadingImagesChanged();
    void loadingIndeterminateChanged();
    void buildProgressChanged();
    void buildMaxChanged();
    void showReaderChanged();
    void useAutoplayChanged();
    // The spreads should be built again (a pairing value changed).
    void rebuildReader();
    // The page images should be fitted again (a zoom value changed).
    void zoomChangedEvent();

private:
    [[nodiscard]] std::optional<Models::Main::Archive> neighbour(int delta) const;
    void setLoadingImages(bool value);
    void setLoadingIndeterminate(bool value);
    void setBuildProgress(int value);
    void setBuildMax(int value);
    void setOption(bool ReaderSpreadBuilder::Options::*member, bool value, void (ArchivePageViewModel::*changed)());
    // Notifies the neighbour flags that moved since they were last notified.
    void notifyNeighbours();
    // Notifies the position (index and page number) when either moved since it was last notified.
    void notifyPosition();
    // The server's job for the page list failed or could not be followed: the reader stays empty and says why.
    void reportFailedExtraction();
    // Whether closing on the spread whose last page is `shown` clears the new flag, by the user's rule.
    [[nodiscard]] bool clearsNew(int shown, int last) const;
    // A yes/no question of the archive tab; the key's area holds its title and its two button texts.
    QCoro::Task<bool> askYesNo(QString key);

    std::shared_ptr<Services::IDispatcherService> m_dispatcher;
    std::shared_ptr<Services::ImagesService> m_images;
    QList<Models::Main::Archive> m_group;
    ImagePageSetListModel m_archiveImages;
    ReaderImageSetListModel m_archiveImagesReader;
    std::optional<ReaderImageSet> m_readerContent;
    int m_readerIndex = 0;
    int m_zoomValue = 100;
    double m_zoomFactor = 1.0;
    bool m_fitToWidth = false;
    int m_fitScaleLimit = 100;
    ReaderSpreadBuilder::Options m_options;
    bool m_loadingImages = false;
    bool m_loadingIndeterminate = false;
    int m_buildProgress = 0;
    int m_buildMax = 0;
    bool m_showReader = false;
    bool m_useAutoplay = false;
    bool m_disposed = false;
    bool m_loadingImagesBusy = false;
    bool m_reloadBusy = false;
    bool m_leavingReader = false;
    bool m_wasNew = false;
    quint64 m_buildGeneration = 0;
    // What the views were last told, so a notification only goes out when the value really moved.
    bool m_notifiedCanGoNext = false;
    bool m_notifiedCanGoPrev = false;
    int m_notifiedIndex = 0;
    int m_notifiedProgress = 0;
};

} // namespace Tavrel::Shared::ViewModels

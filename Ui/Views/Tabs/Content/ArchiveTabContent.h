#pragma once

#include "Shared/Models/ArchiveTabState.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "Ui/Views/Tabs/Content/ArchiveReader.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QQuickItem>
#include <QString>
#include <QUrl>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace Tavrel::Shared::Extensions {
class AsyncSemaphore;
} // namespace Tavrel::Shared::Extensions

namespace Tavrel::Shared::Services {
class ArchivesService;
class PlatformService;
class SettingsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Ui::Views::Tabs::Content {

// The page of one archive tab: the archive page proper (title, details, tags, summary, commands, page overview)
// and, on top of it, the reader, whose half of the work is ArchiveReader's. The tab's view model is made here
// and lives as long as the content.
//
// Loading and the first display meet at the load gate: the tab starts the load, the view reports when the page
// is first shown, and the first display's one-time steps (the progress question, opening the reader when asked)
// run once, after the load has finished and the page is on screen, whichever came first.
//
// UI thread.
class ArchiveTabContent : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("the archive tab makes its content")
    Q_PROPERTY(Tavrel::Shared::ViewModels::ArchivePageViewModel *data READ data CONSTANT)
    Q_PROPERTY(Tavrel::Ui::Views::Tabs::Content::ArchiveReader *reader READ reader CONSTANT)
    // "Continue (12/40)": the bookmarked page counted from 1 and the page count.
    Q_PROPERTY(QString continueText READ continueText NOTIFY continueTextChanged)
    // The archive file's size with its unit.
    Q_PROPERTY(QString sizeText READ sizeText NOTIFY sizeTextChanged)

public:
    ArchiveTabContent(QObject *parent = nullptr);
    ~ArchiveTabContent() override;

    // The page column plus the reader's layer over it.
    [[nodiscard]] static QUrl view();

    [[nodiscard]] Shared::ViewModels::ArchivePageViewModel *data() const { return m_data.get(); }
    [[nodiscard]] const std::shared_ptr<Shared::ViewModels::ArchivePageViewModel> &sharedData() const
    {
        return m_data;
    }
    [[nodiscard]] ArchiveReader *reader() const { return m_reader; }
    [[nodiscard]] QString continueText() const;
    [[nodiscard]] QString sizeText() const;

    // Fills the view model from an open request (a group, no state) or a restore (a state, no group), loads the
    // archive and releases the load gate, on every way out. A group of a restore that names archives the
    // library no longer holds leaves them out.
    QCoro::Task<> loadArchive(Shared::Models::Main::Archive archive,
                              std::optional<QList<Shared::Models::Main::Archive>> group,
                              std::optional<Shared::Models::ArchiveTabState> state);
    // loadArchive() at beginLoad() or on the next turn of the event loop, whichever comes first, and not at all
    // when the content is disposed before: a tab dropped as a duplicate right after its construction never
    // reaches the server.
    void startLoad(Shared::Models::Main::Archive archive, std::optional<QList<Shared::Models::Main::Archive>> group,
                   std::optional<Shared::Models::ArchiveTabState> state);
    // The load startLoad() was given, now: the tab is kept, and its requests go out while its view is built.
    void beginLoad();

    // The page was put on screen: the bookmark looked up again, the reader focused, and the first time also the
    // first display's steps. The view calls loaded(); tests await pageLoaded().
    Q_INVOKABLE void loaded();
    QCoro::Task<> pageLoaded();
    // The page came on screen or left it: the immersive mode follows the reader of the page shown.
    Q_INVOKABLE void attached(bool onScreen);
    // The archive page's column, for the reader's fades and for hiding it until a reader opened at load closes.
    Q_INVOKABLE void setStackRoot(QQuickItem *stackRoot);

    // A click on the page overview's thumbnail at `index`: the reader opens there, unless the controls are off.
    Q_INVOKABLE void imagesGridItemClick(int index);
    // The reader opens at the bookmarked page, unless the controls are off.
    Q_INVOKABLE void continueClick();
    // Saves the archive file where the user says.
    Q_INVOKABLE void downloadClick();
    Q_INVOKABLE void closeClick();
    Q_INVOKABLE void prevArchive();
    Q_INVOKABLE void nextArchive();
    Q_INVOKABLE void randomClicked();
    Q_INVOKABLE void redrawReader();

    // The state the session saves: the restored one unchanged until the page was first displayed, else the
    // archive shown now with its group, reader and page.
    [[nodiscard]] std::shared_ptr<Shared::Models::ArchiveTabState> getTabState() const;

    // The tab closes (or was dropped as a duplicate): nothing subscribed stays, nothing pending starts, a spread
    // build under way stops.
    void removeEvent();
    [[nodiscard]] bool isRemoved() const { return m_removed; }

    [[nodiscard]] bool firstLoadDone() const { return m_firstLoadDone; }
    [[nodiscard]] bool loadStarted() const { return m_loadStarted; }
    [[nodiscard]] bool openOnLoad() const { return m_openOnLoad; }

Q_SIGNALS:
    void continueTextChanged();
    void sizeTextChanged();
    // The load has released the gate (after a good or a failed load).
    void archiveLoaded();
    // The first display's steps have run.
    void firstDisplayed();

private:
    void applyStackRootVisibility();

    std::shared_ptr<Shared::Services::SettingsService> m_settings;
    std::shared_ptr<Shared::Services::ArchivesService> m_archives;
    std::shared_ptr<Shared::Services::PlatformService> m_platform;
    std::shared_ptr<Shared::ViewModels::ArchivePageViewModel> m_data;
    // Shared with the coroutines waiting on it, which may outlive the content.
    std::shared_ptr<Shared::Extensions::AsyncSemaphore> m_loadGate;
    ArchiveReader *m_reader = nullptr;
    QPointer<QQuickItem> m_stackRoot;
    std::optional<Shared::Models::ArchiveTabState> m_restoredState;
    bool m_firstLoadStarted = false;
    bool m_firstLoadDone = false;
    bool m_openOnLoad = false;
    bool m_hideStackRoot = false;
    // The load startLoad() was given, until it begins.
    std::function<void()> m_pendingLoad;
    bool m_loadStarted = false;
    bool m_gateReleasedByLoad = false;
    bool m_removed = false;
};

} // namespace Tavrel::Ui::Views::Tabs::Content

/*
 * Drives one archive tab from its load request to its removal, passing view events on to the view
 * model and the reader. startLoad() parks a request that beginLoad() or the next event loop turn
 * starts once; loadArchive() then fills the view model and opens the load gate. pageLoaded() waits
 * at that gate, settles the reading progress and opens the reader if the setting or the saved
 * state asks for it. The coroutines here can outlive the object, so they hold shared pointers to
 * the view model and gate and recheck the content after waiting. removeEvent() ends it all and
 * opens the gate itself if the load has not.
 */
#include "Ui/Views/Tabs/Content/ArchiveTabContent.h"

#include "Shared/Extensions/AsyncSemaphore.h"
#include "Shared/Extensions/ScopeGuard.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/Service.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/Converters/FileSizeToFriendlyStringConverter.h"
#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Resources/ResourceLoader.h"
#include "Ui/Services/ArchiveDownload.h"

#include <QJSEngine>
#include <QLoggingCategory>
#include <QTimer>

#include <exception>
#include <limits>
#include <utility>
#include <vector>

namespace Tavrel::Ui::Views::Tabs::Content {

Q_LOGGING_CATEGORY(lcArchivePage, "tavrel.ui.archivepage")

using Shared::Extensions::AsyncSemaphore;
using Shared::Models::ArchiveTabState;
using Shared::Models::Main::Archive;
using Shared::Services::Service;
using Shared::ViewModels::ArchivePageViewModel;
using Shared::ViewModels::DetachedCommand;

ArchiveTabContent::ArchiveTabContent(QObject *parent)
    : QObject(parent),
      m_settings(Service::resolve<Shared::Services::SettingsService>()),
      m_archives(Service::resolve<Shared::Services::ArchivesService>()),
      m_platform(Service::resolve<Shared::Services::PlatformService>()),
      m_data(Service::resolve<ArchivePageViewModel>()),
      // Taken at once: the first display waits until the load gives it back.
      m_loadGate(std::make_shared<AsyncSemaphore>(0))
{
    // QML reads the view model through the content; C++ keeps it.
    QJSEngine::setObjectOwnership(m_data.get(), QJSEngine::CppOwnership);
    // The reader is a child object, so it is deleted by the QObject base destructor, after this
    // class's own members, m_data among them, have been released. The destructor's removeEvent()
    // has told it to stop by then.
    m_reader = new ArchiveReader(m_data.get(), this);
    QJSEngine::setObjectOwnership(m_reader, QJSEngine::CppOwnership);
    connect(m_reader, &ArchiveReader::readerClosed, this, [this] {
        // A reader opened at load is closed: the page shows from now on and is not hidden again.
        m_openOnLoad = false;
        m_hideStackRoot = false;
        applyStackRootVisibility();
    });

    ArchivePageViewModel *data = m_data.get();
    // The two texts are computed at each read and stored nowhere, so the view model signals that
    // feed them are passed on as their change signals; without these, QML bindings would keep the
    // old text.
    connect(data, &ArchivePageViewModel::bookmarkedArchiveChanged, this, &ArchiveTabContent::continueTextChanged);
    connect(data, &ArchivePageViewModel::bookmarkProgressChanged, this, &ArchiveTabContent::continueTextChanged);
    connect(data, &ArchivePageViewModel::pagesChanged, this, &ArchiveTabContent::continueTextChanged);
    connect(data, &ArchivePageViewModel::archiveChanged, this, &ArchiveTabContent::sizeTextChanged);
}

ArchiveTabContent::~ArchiveTabContent()
{
    // Does nothing when the tab was already removed, since removeEvent() returns early on
    // m_removed.
    removeEvent();
}

QUrl ArchiveTabContent::view()
{
    return Resources::moduleUrl(QStringLiteral("Views/Tabs/Content/ArchiveTabContentView.qml"));
}

QString ArchiveTabContent::continueText() const
{
    const QString label = Resources::ResourceLoader::lookUp(QStringLiteral("Tabs/Archive/Continue/Text"));
    QString text = label;
    text += QLatin1String(" (");
    text += QString::number(m_data->bookmarkedArchive()->bookmarkProgressDisplay());
    text += QLatin1Char('/');
    text += QString::number(m_data->pages());
    text += QLatin1Char(')');
    return text;
}

QString ArchiveTabContent::sizeText() const
{
    return Converters::FileSizeToFriendlyStringConverter::friendlySize(m_data->archive().size);
}

void ArchiveTabContent::startLoad(Archive archive, std::optional<QList<Archive>> group,
                                  std::optional<ArchiveTabState> state)
{
    // The first request wins: a second one is dropped whether the first is still parked or already
    // running.
    if (m_loadStarted || m_removed || m_pendingLoad)
        return;
    // Running this moves the archive, group and state out of the lambda, so it is good for one
    // call only; beginLoad() ensures that by emptying m_pendingLoad first.
    m_pendingLoad = [this, archive = std::move(archive), group = std::move(group), state = std::move(state)]() mutable {
        DetachedCommand::run(loadArchive(std::move(archive), std::move(group), std::move(state)),
                             QStringLiteral("loading an archive tab"));
    };
    // With this object as context the timer is dropped if the content is destroyed first. If
    // beginLoad() was called directly meanwhile, the late call finds nothing pending and returns.
    QTimer::singleShot(0, this, [this] { beginLoad(); });
}

void ArchiveTabContent::beginLoad()
{
    if (!m_pendingLoad || m_loadStarted || m_removed)
        return;
    // The member is emptied before the call, so a nested beginLoad() finds nothing to run, and a
    // removeEvent() during the load cannot destroy the function being executed.
    const std::function<void()> load = std::exchange(m_pendingLoad, {});
    load();
}

QCoro::Task<> ArchiveTabContent::loadArchive(Archive archive, std::optional<QList<Archive>> group,
                                             std::optional<ArchiveTabState> state)
{
    m_loadStarted = true;
    QPointer self(this);
    const std::shared_ptr<ArchivePageViewModel> data = m_data;
    const std::shared_ptr<AsyncSemaphore> gate = m_loadGate;
    // Released on every way out, a failed load or a throw included: the first display must not wait for ever.
    const Shared::Extensions::ScopeGuard release([self, gate] {
        // The flag is shared with removeEvent(), so while the content lives the gate gets one
        // release from the two of them. If removal came first, archiveLoaded is not emitted
        // either.
        if (self) {
            if (self->m_gateReleasedByLoad)
                return;
            self->m_gateReleasedByLoad = true;
        }
        gate->release();
        if (self)
            Q_EMIT self->archiveLoaded();
    });

    data->setArchive(archive);
    if (group)
        data->setGroup(std::move(*group));
    // The tasks start as they are created, so the lookups run side by side; awaiting them in list
    // order keeps the saved order of the group. Saved ids a, b, c with b not found give the group
    // a, c.
    if (state && !state->next.isEmpty()) {
        const auto archives = m_archives;
        std::vector<QCoro::Task<std::optional<Archive>>> lookups;
        lookups.reserve(static_cast<std::size_t>(state->next.size()));
        for (const QString &id : std::as_const(state->next))
            lookups.push_back(archives->getOrAddArchive(id));
        QList<Archive> found;
        for (auto &lookup : lookups) {
            std::optional<Archive> one = co_await lookup;
            if (one)
                found.append(std::move(*one));
        }
        if (!self)
            co_return;
        data->setGroup(std::move(found));
    } else if (state) {
        data->setGroup({});
    }
    // A restored state decides alone, even against the setting: a tab saved with its reader closed
    // stays closed. The setting counts only for a load without a state.
    m_openOnLoad = state ? state->wasOpen : (m_settings && m_settings->openReader());
    if (m_openOnLoad) {
        // The page would flash before the reader covers it.
        m_hideStackRoot = true;
        applyStackRootVisibility();
    }
    // Moves the state away, so it has to come after the last read of it above. From here
    // getTabState() answers with this copy until the first display is done.
    m_restoredState = std::move(state);
    if (m_removed)
        co_return;
    co_await data->reload(true);
}

void ArchiveTabContent::loaded()
{
    DetachedCommand::run(pageLoaded(), QStringLiteral("showing an archive page"));
}

QCoro::Task<> ArchiveTabContent::pageLoaded()
{
    if (m_removed)
        co_return;
    m_data->reloadBookmarkedObject();
    m_reader->focusReader();
    // A second showing while the first still waits for the load must not ask the progress question twice.
    if (m_firstLoadDone || m_firstLoadStarted)
        co_return;
    // Set before the first wait, so that a second showing during that wait returns above;
    // m_firstLoadDone alone would come too late.
    m_firstLoadStarted = true;
    QPointer self(this);
    const std::shared_ptr<ArchivePageViewModel> data = m_data;
    const std::shared_ptr<AsyncSemaphore> gate = m_loadGate;
    {
        AsyncSemaphore::Permit permit = co_await gate->lock();
        // The pointer is tested first because m_removed is itself a member and cannot be read once
        // the content is gone.
        if (!self || m_removed)
            co_return;
        try {
            co_await data->handleConflict();
        } catch (const std::exception &error) {
            // The reader still opens: the question is asked again next time.
            qCWarning(lcArchivePage) << "settling the reading progress failed:" << error.what();
        }
    }
    if (!self || m_removed)
        co_return;
    if (m_openOnLoad) {
        // The saved page goes before the bookmark: saved page 7 with the bookmark at 12 opens 7.
        // The test is for presence, so a saved page 0 counts too.
        const int page = m_restoredState && m_restoredState->page ? *m_restoredState->page : data->bookmarkProgress();
        co_await DetachedCommand::run(m_reader->openReaderAsync(page), QStringLiteral("opening the reader"));
        if (!self || m_removed)
            co_return;
        // Nothing to open at that page, or no pages at all after a failed load: the page shows instead of
        // leaving the tab blank.
        if (!data->showReader()) {
            m_openOnLoad = false;
            m_hideStackRoot = false;
            applyStackRootVisibility();
        }
    }
    m_firstLoadDone = true;
    // Dropped only after the reader had its chance to open. Done earlier, a session saved in
    // between would record the reader as closed and lose the saved page.
    m_restoredState.reset();
    Q_EMIT firstDisplayed();
}

void ArchiveTabContent::attached(bool onScreen)
{
    if (!m_platform)
        return;
    Q_EMIT m_platform->immersiveModeChanged(onScreen && !m_removed && m_data->showReader());
}

void ArchiveTabContent::setStackRoot(QQuickItem *stackRoot)
{
    m_stackRoot = stackRoot;
    m_reader->setStackRoot(stackRoot);
    applyStackRootVisibility();
}

void ArchiveTabContent::applyStackRootVisibility()
{
    if (!m_stackRoot)
        return;
    // With the reader showing and no hiding asked for, neither branch applies and the column's
    // visibility is left as it is.
    if (m_hideStackRoot)
        m_stackRoot->setVisible(false);
    else if (!m_data->showReader())
        m_stackRoot->setVisible(true);
}

void ArchiveTabContent::imagesGridItemClick(int index)
{
    if (m_removed || !m_data->controlsEnabled())
        return;
    // The index comes from the view and is checked against the current rows: with 40 images, 0 to
    // 39 pass.
    if (index < 0 || index >= m_data->archiveImages()->rowCount())
        return;
    m_reader->openReader(index);
}

void ArchiveTabContent::continueClick()
{
    if (m_removed || !m_data->controlsEnabled())
        return;
    m_reader->openReader(m_data->bookmarkProgress());
}

void ArchiveTabContent::downloadClick()
{
    if (m_removed)
        return;
    // The view model stays alive for the save dialog even when the tab closes meanwhile.
    DetachedCommand::run(
        [](std::shared_ptr<ArchivePageViewModel> data) -> QCoro::Task<> {
            // The view model is a parameter, not a capture: parameters are copied into the
            // coroutine's frame, while captures would die with the temporary lambda at the first
            // suspension.
            co_await Services::ArchiveDownload::saveAsync(*data);
        }(m_data),
        QStringLiteral("saving an archive file"));
}

void ArchiveTabContent::closeClick()
{
    if (m_data->showReader())
        m_reader->closeReader();
}

void ArchiveTabContent::prevArchive()
{
    m_reader->prevArchive();
}

void ArchiveTabContent::nextArchive()
{
    m_reader->nextArchive();
}

void ArchiveTabContent::randomClicked()
{
    m_reader->randomClicked();
}

void ArchiveTabContent::redrawReader()
{
    if (!m_removed)
        m_reader->redrawReader();
}

std::shared_ptr<ArchiveTabState> ArchiveTabContent::getTabState() const
{
    if (m_restoredState)
        return std::make_shared<ArchiveTabState>(*m_restoredState);
    QStringList next;
    next.reserve(m_data->group().size());
    for (const Archive &member : m_data->group())
        next.append(member.arcid);
    std::optional<int> page;
    // Without reader content the page stays empty, and a later restore that opens the reader falls
    // back to the bookmark.
    if (const auto content = m_data->readerContent())
        page = content->page;
    return std::make_shared<ArchiveTabState>(m_data->archiveId(), page, m_data->showReader(), next);
}

void ArchiveTabContent::removeEvent()
{
    if (m_removed)
        return;
    // Set before the steps below, so that whatever they trigger, including a first display resumed
    // by the gate, already sees the content as removed and stops.
    m_removed = true;
    m_pendingLoad = {};
    if (m_reader)
        m_reader->removeEvent();
    if (m_data) {
        m_data->dispose();
        disconnect(m_data.get(), nullptr, this, nullptr);
    }
    // A first display waiting for a load that will never come ends instead of hanging.
    if (!m_gateReleasedByLoad) {
        m_gateReleasedByLoad = true;
        m_loadGate->release();
    }
}

} // namespace Tavrel::Ui::Views::Tabs::Content

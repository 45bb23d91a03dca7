#pragma once

#include "Shared/Models/ArchiveTabState.h"
#include "Shared/Models/BookmarkedArchive.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/Service.h"
#include "Ui/Views/Tabs/ArchiveTab.h"
#include "Ui/Views/Tabs/Content/ArchiveTabContent.h"
#include "tests/Ui/Pages/HostTabPageFixture.h"

#include <QQmlContext>
#include <QVariant>

#include <memory>

namespace Tavrel::Testing {

// The program's window on the host page, connected to a fake server with four archives of 12 to 40 pages, and
// the ways the archive tab is opened: through the tabs service (as the lists open it, with its view) or built
// alone (as the tabs service builds one before it decides whether to keep it).
class ArchiveTabFixture : public HostTabPageFixture
{
protected:
    void SetUp() override
    {
        HostTabPageFixture::SetUp();
        Tools::FakeLibrary::Options library;
        library.seed = 31;
        library.archives = 4;
        library.minPages = 12;
        library.maxPages = 40;
        m_server->library().regenerate(library);
        m_server->library().updateAllArchives([](Tools::FakeArchive &archive) {
            archive.isNew = false;
            archive.progress = 0;
        });
        // Only the conflict test asks about progress: the others would stop at its question.
        Tools::FakeServerSettings settings = m_server->settings();
        settings.serverTracksProgress = false;
        m_server->setSettings(settings);
        m_fakeIds.clear();
        for (const Tools::FakeArchive &archive : m_server->library().archives())
            m_fakeIds.append(archive.id);
    }

    void TearDown() override
    {
        // Tabs built alone are disposed as the tabs service would.
        for (const auto &tab : m_loose)
            tab->dispose();
        m_loose.clear();
        HostTabPageFixture::TearDown();
    }

    void trackProgress()
    {
        Tools::FakeServerSettings settings = m_server->settings();
        settings.serverTracksProgress = true;
        m_server->setSettings(settings);
    }

    void connectHost(const std::function<void()> &beforeConnect = {})
    {
        openHostPage(beforeConnect);
        m_archives = Shared::Services::Service::resolve<Shared::Services::ArchivesService>();
        ASSERT_TRUE(spinUntil([this] { return m_archives->getArchive(m_fakeIds.first()).has_value(); }))
            << "the library index never came";
        m_server->http().clearRequestLog();
    }

    [[nodiscard]] Shared::Models::Main::Archive archive(int index) const
    {
        return m_archives->getArchive(m_fakeIds.at(index)).value_or(Shared::Models::Main::Archive{});
    }

    // A bookmark on `page` (counted from 0) for the archive, in the current profile.
    void bookmark(int index, int page)
    {
        const auto profile = m_settings->profile();
        auto bookmarks = profile->bookmarks();
        const Shared::Models::Main::Archive record = archive(index);
        bookmarks.append(std::make_shared<Shared::Models::BookmarkedArchive>(record.arcid, page, record.pagecount));
        profile->setBookmarks(bookmarks);
    }

    // Opens the archive's tab as the lists do and waits until the tabs service holds it.
    Ui::Views::Tabs::ArchiveTab *open(int index, QList<Shared::Models::Main::Archive> group = {}, bool select = true)
    {
        const Shared::Models::Main::Archive record = archive(index);
        m_tabs->openTab(Shared::Models::Tab::Archive, select,
                        {QVariant::fromValue(record), QVariant::fromValue(group)});
        Ui::Views::Tabs::ArchiveTab *found = nullptr;
        spinUntil([&] { return (found = tab(record.arcid)) != nullptr; });
        return found;
    }

    // Reopens a saved tab as the session restore does.
    Ui::Views::Tabs::ArchiveTab *restore(int index, const Shared::Models::ArchiveTabState &state)
    {
        const Shared::Models::Main::Archive record = archive(index);
        m_tabs->openTab(Shared::Models::Tab::Archive, true,
                        {QVariant::fromValue(record), QVariant::fromValue(state)});
        Ui::Views::Tabs::ArchiveTab *found = nullptr;
        spinUntil([&] { return (found = tab(record.arcid)) != nullptr; });
        return found;
    }

    // A tab built alone, without a view: nobody shows its page.
    std::shared_ptr<Ui::Views::Tabs::ArchiveTab> build(int index, const Shared::Models::ArchiveTabState &state)
    {
        auto made = std::make_shared<Ui::Views::Tabs::ArchiveTab>(archive(index), state);
        m_loose.append(made);
        return made;
    }

    [[nodiscard]] Ui::Views::Tabs::ArchiveTab *tab(const QString &archiveId) const
    {
        for (const auto &open : m_tabs->tabItems()) {
            if (open->customTabId() == QStringLiteral("Archive_") + archiveId)
                return dynamic_cast<Ui::Views::Tabs::ArchiveTab *>(open.get());
        }
        return nullptr;
    }

    // The loaded page of the tab: its page list is there and its controls are on.
    static bool loadedPage(Ui::Views::Tabs::ArchiveTab *tab)
    {
        auto *data = tab->content()->data();
        return data->archiveImages()->rowCount() > 0 && data->controlsEnabled() && !data->loadingImages();
    }

    // The view of the tab's page, once the tab view made it.
    [[nodiscard]] QQuickItem *contentView(Ui::Views::Tabs::ArchiveTab *tab) const
    {
        return findItemWhere(window()->contentItem(), [tab](QQuickItem *item) {
            return item->objectName() == QLatin1String("ArchiveTabContent")
                && item->property("content").value<QObject *>() == tab->content();
        });
    }

    // Requests to the server since the log was last cleared, "GET /api/archives/<id>/files".
    [[nodiscard]] QStringList requests() const
    {
        QStringList made;
        for (const Tools::FakeRequest &request : m_server->http().requestLog())
            made.append(QString::fromLatin1(request.method) + QLatin1Char(' ') + request.path);
        return made;
    }

    QStringList m_fakeIds;
    std::shared_ptr<Shared::Services::ArchivesService> m_archives;
    QList<std::shared_ptr<Ui::Views::Tabs::ArchiveTab>> m_loose;
};

} // namespace Tavrel::Testing

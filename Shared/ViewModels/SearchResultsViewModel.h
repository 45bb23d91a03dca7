#pragma once

#include "Shared/Http/CancellationToken.h"
#include "Shared/Models/Enums.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/ArchiveIdOnly.h"
#include "Shared/Models/Main/Category.h"
#include "Shared/Models/SearchState.h"
#include "Shared/ViewModels/Items/TextListModel.h"

#include <QObject>
#include <QString>
#include <QStringListModel>
#include <qcoro/qcorotask.h>

#include <functional>
#include <map>
#include <memory>

namespace Tavrel::Shared::Messages {
class DeleteArchiveMessage;
}

namespace Tavrel::Shared::Services {
class ApiService;
class ArchivesService;
class IDispatcherService;
class SettingsService;
class TabsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::ViewModels {

namespace Items {
class ArchiveListModel;
}

// Behind every paged archive list (the library tab and each search tab): the search parameters, one server
// search per page, the page's archives from the archive cache, the number of pages, and the commands of the
// list's items. The list control writes the parameters and calls the loads; nothing here knows a view.
//
// Lives on the UI thread. One load runs at a time; a load asked for while one runs is dropped.
class SearchResultsViewModel : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::ArchiveListModel *archiveList READ archiveList CONSTANT)
    Q_PROPERTY(QStringListModel *sortBy READ sortBy CONSTANT)
    Q_PROPERTY(Tavrel::Shared::ViewModels::Items::TextListModel *suggestions READ suggestions CONSTANT)
    Q_PROPERTY(QStringListModel *suggestedTags READ suggestedTags CONSTANT)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(QString categoryId READ categoryId WRITE setCategoryId NOTIFY categoryIdChanged)
    Q_PROPERTY(int sortByIndex READ sortByIndex WRITE setSortByIndex NOTIFY sortByIndexChanged)
    Q_PROPERTY(Tavrel::Shared::Models::Order orderBy READ orderBy WRITE setOrderBy NOTIFY orderByChanged)
    Q_PROPERTY(bool newOnly READ newOnly WRITE setNewOnly NOTIFY newOnlyChanged)
    Q_PROPERTY(bool untaggedOnly READ untaggedOnly WRITE setUntaggedOnly NOTIFY untaggedOnlyChanged)
    Q_PROPERTY(int page READ page WRITE setPage NOTIFY pageChanged)
    Q_PROPERTY(int totalArchives READ totalArchives NOTIFY totalArchivesChanged)
    Q_PROPERTY(int totalPages READ totalPages NOTIFY totalPagesChanged)
    Q_PROPERTY(bool loadingArchives READ loadingArchives NOTIFY loadingArchivesChanged)
    Q_PROPERTY(bool refreshOnErrorButton READ refreshOnErrorButton WRITE setRefreshOnErrorButton NOTIFY
                   refreshOnErrorButtonChanged)
    Q_PROPERTY(bool controlsEnabled READ controlsEnabled WRITE setControlsEnabled NOTIFY controlsEnabledChanged)
    Q_PROPERTY(Tavrel::Shared::Models::ArchiveStyle archiveStyle READ archiveStyle WRITE setArchiveStyle NOTIFY
                   archiveStyleChanged)

public:
    // Decides, before the lookup, whether a hit of the search is shown.
    using ArchiveCheck = std::function<bool(const Models::Main::ArchiveIdOnly &)>;
    // Awaited before a refreshing load (the library tab reloads the archive cache there).
    using RefreshHandler = std::function<QCoro::Task<>()>;
    // An index in [0, bound), for the random archive; bound is at least 1.
    using RandomIndex = std::function<qsizetype(qsizetype bound)>;

    // Used when the server reports no usable page size.
    static constexpr int defaultPageSize = 100;
    // The suggestions under the search box when the setting is missing.
    static constexpr int defaultMaxSuggestedTags = 25;

    SearchResultsViewModel(std::shared_ptr<Services::SettingsService> settings,
                           std::shared_ptr<Services::ArchivesService> archives,
                           std::shared_ptr<Services::IDispatcherService> dispatcher,
                           std::shared_ptr<Services::ApiService> api, std::shared_ptr<Services::TabsService> tabs,
                           QObject *parent = nullptr);
    ~SearchResultsViewModel() override;

    [[nodiscard]] Items::ArchiveListModel *archiveList() const { return m_archiveList; }
    [[nodiscard]] QStringListModel *sortBy() const { return m_sortBy; }
    [[nodiscard]] Items::TextListModel *suggestions() const { return m_suggestions; }
    [[nodiscard]] QStringListModel *suggestedTags() const { return m_suggestedTags; }

    [[nodiscard]] QString query() const { return m_query; }
    void setQuery(const QString &query);
    [[nodiscard]] const Models::Main::Category &category() const { return m_category; }
    // Only the id is used for the search.
    void setCategory(const Models::Main::Category &category);
    [[nodiscard]] QString categoryId() const { return m_category.id; }
    void setCategoryId(const QString &id);
    // -1 sorts by title.
    [[nodiscard]] int sortByIndex() const { return m_sortByIndex; }
    void setSortByIndex(int index);
    // The key the server is asked to sort by: "title" for -1 (or an index past the list).
    [[nodiscard]] QString sortKey() const;
    [[nodiscard]] Models::Order orderBy() const { return m_orderBy; }
    void setOrderBy(Models::Order order);
    [[nodiscard]] bool newOnly() const { return m_newOnly; }
    void setNewOnly(bool newOnly);
    [[nodiscard]] bool untaggedOnly() const { return m_untaggedOnly; }
    void setUntaggedOnly(bool untaggedOnly);
    // Counted from 0.
    [[nodiscard]] int page() const { return m_page; }
    void setPage(int page);
    [[nodiscard]] int totalArchives() const { return m_totalArchives; }
    // At the page size the last good search was asked with, so the count moves (and says so) only with a search.
    [[nodiscard]] int totalPages() const;
    // The server's page size, or the default when it reports none or a nonsensical one.
    [[nodiscard]] int pageSize() const;
    [[nodiscard]] bool loadingArchives() const { return m_loadingArchives; }
    [[nodiscard]] bool refreshOnErrorButton() const { return m_refreshOnErrorButton; }
    void setRefreshOnErrorButton(bool value);
    // The stored flag, and never while the refresh button shows; the setter writes the stored flag.
    [[nodiscard]] bool controlsEnabled() const { return m_controlsEnabled && !m_refreshOnErrorButton; }
    void setControlsEnabled(bool value);
    [[nodiscard]] Models::ArchiveStyle archiveStyle() const { return m_archiveStyle; }
    void setArchiveStyle(Models::ArchiveStyle style);

    void setCustomArchiveCheck(ArchiveCheck check);
    // Returns a handle for removeRefreshHandler(); handlers run in the order they were added.
    int addRefreshHandler(RefreshHandler handler);
    void removeRefreshHandler(int handle);
    // For tests: where the random archive's index comes from.
    void setRandomIndex(RandomIndex random);

    // The search a search tab saves: the sort key is empty for the title order.
    [[nodiscard]] Models::SearchState searchState() const;
    // Writes a saved search into the parameters (a sort key no longer offered sorts by title); loads nothing.
    void restoreState(const Models::SearchState &state);

    // Shows one page of results (counted from 0). A failed search leaves the list empty with the refresh
    // button, and keeps the page and totals of the last good one.
    QCoro::Task<> loadPage(int page, bool refresh);
    // The first page, after a change of the parameters or from the refresh button.
    QCoro::Task<> reloadSearch(bool refresh);
    // Opens the archive's tab with the page's archives as its neighbours, or a tankoubon's tab.
    QCoro::Task<> itemClick(Models::Main::Archive archive, bool select);
    // Opens an archive of the library, drawn evenly from all of them.
    void openRandom();
    // An archive deleted anywhere leaves the page; the totals stay as the server gave them.
    void receive(const Messages::DeleteArchiveMessage &message);

    // The view's commands; the loads run on after the call returns.
    Q_INVOKABLE void loadPageCommand(int page);
    Q_INVOKABLE void reloadSearchCommand(bool refresh);
    // The item at `row` of archiveList; `select` brings the new tab to the front.
    Q_INVOKABLE void itemClickCommand(int row, bool select);
    Q_INVOKABLE void openRandomCommand();

Q_SIGNALS:
    void queryChanged();
    void categoryIdChanged();
    void sortByIndexChanged();
    void orderByChanged();
    void newOnlyChanged();
    void untaggedOnlyChanged();
    void pageChanged();
    void totalArchivesChanged();
    void totalPagesChanged();
    void loadingArchivesChanged();
    void refreshOnErrorButtonChanged();
    void controlsEnabledChanged();
    void archiveStyleChanged();

private:
    void setTotals(int total, int askedPageSize);
    void setLoadingArchives(bool loading);
    // Runs `change` and emits controlsEnabledChanged when the derived value moved.
    template<typename Change>
    void changingControls(Change change);

    std::shared_ptr<Services::SettingsService> m_settings;
    std::shared_ptr<Services::ArchivesService> m_archives;
    std::shared_ptr<Services::IDispatcherService> m_dispatcher;
    std::shared_ptr<Services::ApiService> m_api;
    std::shared_ptr<Services::TabsService> m_tabs;

    Items::ArchiveListModel *m_archiveList;
    QStringListModel *m_sortBy;
    Items::TextListModel *m_suggestions;
    QStringListModel *m_suggestedTags;

    QString m_query;
    Models::Main::Category m_category;
    int m_sortByIndex = -1;
    Models::Order m_orderBy = Models::Order::Ascending;
    bool m_newOnly = false;
    bool m_untaggedOnly = false;
    int m_page = 0;
    int m_totalArchives = 0;
    int m_totalsPageSize = defaultPageSize;
    bool m_loadingArchives = true;
    bool m_refreshOnErrorButton = false;
    bool m_controlsEnabled = false;
    Models::ArchiveStyle m_archiveStyle = Models::ArchiveStyle::Default;

    ArchiveCheck m_customArchiveCheck;
    std::map<int, RefreshHandler> m_refreshHandlers;
    int m_nextRefreshHandle = 0;
    RandomIndex m_randomIndex;
    bool m_busy = false;
    // Cancelled when the view goes: a search still waiting for a server that is starting stops asking.
    Http::CancellationToken m_searchCancellation;
};

} // namespace Tavrel::Shared::ViewModels

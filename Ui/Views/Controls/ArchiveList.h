#pragma once

#include "Shared/Models/Main/TagStats.h"
#include "Shared/Models/SearchState.h"
#include "Shared/Models/SearchTabState.h"
#include "Shared/ViewModels/SearchResultsViewModel.h"
#include "Ui/Views/Controls/TagSuggestionIndex.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>
#include <optional>

namespace Tavrel::Shared::Services {
class ApiService;
class ArchivesService;
class SettingsService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Ui::Views::Controls {

// One server search shown as a paged grid of archive cards (the library tab and every search tab host one).
// The search itself belongs to the list's own SearchResultsViewModel; this class turns the view's input into
// calls on it, restores a saved search on the first load and reports the search for the saved session. The view
// is ArchiveListView.qml (`ArchiveListView { list: <ArchiveList> }`).
//
// UI thread. Nothing here is debounced: the search box searches only on Enter, the Find button or a chosen
// suggestion; typing only fills the suggestions.
class ArchiveList : public QObject
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("hosts make their list")
    Q_PROPERTY(Tavrel::Shared::ViewModels::SearchResultsViewModel *data READ data CONSTANT)
    // What the search box shows; the view writes it as the user types.
    Q_PROPERTY(QString searchText READ searchText WRITE setSearchText NOTIFY searchTextChanged)
    Q_PROPERTY(bool randomVisible READ randomVisible WRITE setRandomVisible NOTIFY randomVisibleChanged)
    Q_PROPERTY(bool archiveStyleButtonVisibility READ archiveStyleButtonVisibility WRITE
                   setArchiveStyleButtonVisibility NOTIFY archiveStyleButtonVisibilityChanged)
    // The marks of the two order entries: the order the settings start a search with, set by the first load.
    Q_PROPERTY(bool ascendingMarked READ ascendingMarked NOTIFY orderMarksChanged)
    Q_PROPERTY(bool descendingMarked READ descendingMarked NOTIFY orderMarksChanged)
    Q_PROPERTY(bool firstLoadDone READ firstLoadDone NOTIFY firstLoadDoneChanged)

public:
    using LoadHandler = std::function<QCoro::Task<>()>;

    struct Dependencies
    {
        std::shared_ptr<Shared::ViewModels::SearchResultsViewModel> data;
        std::shared_ptr<Shared::Services::ArchivesService> archives;
        std::shared_ptr<Shared::Services::ApiService> api;
        std::shared_ptr<Shared::Services::SettingsService> settings;
    };

    // Takes a new search view model and the services from the container.
    explicit ArchiveList(QObject *parent = nullptr);
    explicit ArchiveList(Dependencies dependencies, QObject *parent = nullptr);
    ~ArchiveList() override;

    [[nodiscard]] Shared::ViewModels::SearchResultsViewModel *data() const { return m_data.get(); }

    // Sets the text to search for and shows it in the box; runs no search (the first load does).
    void search(const QString &query);
    // A saved search: the parameters now, the category and the page at the first load.
    void search(const Shared::Models::SearchState &state);
    // The query into the view model, then its first page.
    QCoro::Task<> handleSearch(bool refresh);
    QCoro::Task<> refresh();
    // The saved search while the first load has not used it, else the live one.
    [[nodiscard]] std::shared_ptr<Shared::Models::SearchTabState> tabState() const;
    // Awaited by the first load before the first page is fetched.
    void setOnLoad(LoadHandler handler);
    // Runs once, when the view is first shown: the order marks, the host's load work, a saved category, the
    // saved page (or the first).
    QCoro::Task<> firstLoad();

    [[nodiscard]] QString query() const { return m_query; }
    [[nodiscard]] QString searchText() const { return m_searchText; }
    // A box that becomes empty while a search for some text is shown searches for everything again.
    void setSearchText(const QString &text);
    [[nodiscard]] bool randomVisible() const { return m_randomVisible; }
    void setRandomVisible(bool visible);
    [[nodiscard]] bool archiveStyleButtonVisibility() const { return m_archiveStyleButtonVisibility; }
    void setArchiveStyleButtonVisibility(bool visible);
    [[nodiscard]] bool ascendingMarked() const { return m_ascendingMarked; }
    [[nodiscard]] bool descendingMarked() const { return m_descendingMarked; }
    [[nodiscard]] bool loaded() const { return m_loaded; }
    [[nodiscard]] bool firstLoadDone() const { return m_firstLoadDone; }

    // The suggestions for what the box holds: the tags whose namespaced text contains the part after the last
    // comma (trimmed, any case), but none of an excluded namespace, each behind the text before that comma.
    [[nodiscard]] static TagSuggestions suggestionsFor(const QString &text,
                                                       const QList<Shared::Models::Main::TagStats> &tags,
                                                       const QStringList &excludedNamespaces);
    // The same over statistics made ready once: what each keystroke runs.
    [[nodiscard]] static TagSuggestions suggestionsFor(const QString &text, const TagSuggestionIndex &tags,
                                                       const QStringList &excludedNamespaces);
    // The suggestions as the box's list: their count now, each row's text when a view asks for it.
    static void offer(TagSuggestions suggestions, Shared::ViewModels::Items::TextListModel &list);

    // The view's input; the work runs on after the call returns.
    Q_INVOKABLE void fillSuggestions(const QString &text);
    // The suggestions come from an index made for the tag statistics as they are now.
    [[nodiscard]] bool suggestionIndexReady() const;
    // Enter in the box, the Find button, or a suggestion chosen (its text is then the box's).
    Q_INVOKABLE void submitSearch(const QString &text);
    Q_INVOKABLE void clearSearch();
    // After an untagged-only or new-only toggle wrote its flag: the current search again, from page 0.
    Q_INVOKABLE void filterToggled();
    Q_INVOKABLE void clearSort();
    // "Ascending" or "Descending".
    Q_INVOKABLE void orderChosen(const QString &order);
    // Either pager; ignored until the first load is done.
    Q_INVOKABLE void pageChosen(int page);
    Q_INVOKABLE void refreshCommand();
    Q_INVOKABLE void firstLoadCommand();
    Q_INVOKABLE void randomCommand();
    // A click on the card at `row`; `select` brings the new tab to the front.
    Q_INVOKABLE void itemClick(int row, bool select);

Q_SIGNALS:
    void searchTextChanged();
    void randomVisibleChanged();
    void archiveStyleButtonVisibilityChanged();
    void orderMarksChanged();
    void firstLoadDoneChanged();

private:
    void sortIndexChanged();
    void start(QCoro::Task<> task, const QString &where);
    void showSuggestions(const QString &text);
    QCoro::Task<> buildSuggestionIndex(QList<Shared::Models::Main::TagStats> tags);

    std::shared_ptr<Shared::ViewModels::SearchResultsViewModel> m_data;
    std::shared_ptr<Shared::Services::ArchivesService> m_archives;
    // Made off the UI thread on the first keystroke after the tag statistics change; until the new one is handed
    // over the keystrokes are served from the one before.
    std::shared_ptr<const TagSuggestionIndex> m_suggestionIndex;
    // The statistics the latest index is being made from, empty when it is in.
    QList<Shared::Models::Main::TagStats> m_suggestionsBuiltFrom;
    // Counted as they start: one that ends after a later one was handed over is dropped.
    quint64 m_suggestionBuildsStarted = 0;
    quint64 m_suggestionIndexGeneration = 0;
    // What the box held at the last keystroke, filled again once a new index is in.
    QString m_suggestionText;
    std::shared_ptr<Shared::Services::ApiService> m_api;
    std::shared_ptr<Shared::Services::SettingsService> m_settings;

    QString m_query;
    QString m_searchText;
    std::optional<Shared::Models::SearchState> m_savedSearch;
    LoadHandler m_onLoad;
    bool m_randomVisible = true;
    bool m_archiveStyleButtonVisibility = true;
    bool m_ascendingMarked = false;
    bool m_descendingMarked = false;
    bool m_loaded = false;
    bool m_firstLoadDone = false;
};

} // namespace Tavrel::Ui::Views::Controls

/*
 * Keeps a local copy of the static categories and the set of those holding one archive, and
 * changes both through the server. A toggle shows the new state first, marks the category pending,
 * calls the server and undoes the state on refusal; the view's path then reloads the member lists.
 * Replies can arrive late, so each toggle is stamped from a counter that load and reload compare
 * with the value noted when they asked. The row model holds only what the search lets through and
 * asks this object whether a row is selected or pending.
 */
#include "Shared/ViewModels/CategoryArchiveViewModel.h"

#include "Shared/Providers/CategoriesProvider.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Shared/ViewModels/Items/CategoryListModel.h"

#include <optional>
#include <utility>

namespace Tavrel::Shared::ViewModels {

using Models::Main::Category;
using Providers::CategoriesProvider;

CategoryArchiveViewModel::CategoryArchiveViewModel(QString archiveId, QObject *parent)
    : QObject(parent)
    , m_archiveId(std::move(archiveId))
    , m_categories(new Items::CategoryListModel(this))
{
    // The rows store no state of their own for these two; the model asks back, so selection
    // survives a row being filtered out and in again.
    m_categories->setSelectedPredicate([this](const QString &id) { return isSelected(id); });
    m_categories->setPendingPredicate([this](const QString &id) { return isPending(id); });
    connect(m_categories, &Items::CategoryListModel::selectionRequested, this,
            &CategoryArchiveViewModel::setSelected);
}

CategoryArchiveViewModel::~CategoryArchiveViewModel() = default;

// Walks m_all rather than the set, because a QSet has no stable order and the result must follow
// the server's.
QList<Category> CategoryArchiveViewModel::selectedCategories() const
{
    QList<Category> selected;
    for (const Category &category : m_all) {
        if (m_selected.contains(category.id))
            selected.append(category);
    }
    return selected;
}

QStringList CategoryArchiveViewModel::selectedIds() const
{
    QStringList ids;
    for (const Category &category : m_all) {
        if (m_selected.contains(category.id))
            ids.append(category.id);
    }
    return ids;
}

QCoro::Task<> CategoryArchiveViewModel::load()
{
    QPointer<CategoryArchiveViewModel> self(this);
    // Noted before the request leaves. If it is 3 here and the user toggles during the wait, that
    // toggle is stamped 4, and 4 > 3 marks the reply as older than the user's choice.
    const quint64 sentAt = m_toggles;
    const std::optional<QList<Category>> reply = co_await CategoriesProvider::getCategories();
    if (!self || !reply)
        co_return;

    // Taken before the lists are emptied. The ids follow the order of m_all, so the comparison at
    // the end also notices a changed server order.
    const QStringList before = selectedIds();
    const QSet<QString> previous = std::exchange(m_selected, {});
    const QList<Category> known = std::exchange(m_all, {});
    m_categories->clear();
    for (Category category : *reply) {
        // Of entries sharing an id the first one wins; a second would make the lookups by id
        // ambiguous.
        if (category.isDynamic() || indexInAll(category.id) >= 0)
            continue;
        // A toggle on its way, or one made after this list left the server, keeps the state the user gave it.
        const bool userState = m_pending.contains(category.id) || toggledSince(category.id, sentAt);
        // The reply's member list may predate the toggle, so the known one is kept to match the
        // selection kept below.
        if (userState) {
            for (const Category &mine : known) {
                if (mine.id == category.id)
                    category.archives = mine.archives;
            }
        }
        m_all.append(category);
        if (userState ? previous.contains(category.id) : holdsArchive(category))
            m_selected.insert(category.id);
    }
    applyFilter();
    if (selectedIds() != before)
        Q_EMIT selectedIdsChanged();
}

QCoro::Task<> CategoryArchiveViewModel::reload()
{
    // The view model can be destroyed during any wait, so members may be touched again only after
    // this pointer has been checked.
    QPointer<CategoryArchiveViewModel> self(this);
    const quint64 sentAt = m_toggles;
    const std::optional<QList<Category>> reply = co_await CategoriesProvider::getCategories();
    if (!self || !reply)
        co_return;

    for (const Category &fresh : *reply) {
        if (fresh.isDynamic() || toggledSince(fresh.id, sentAt))
            continue;
        const int index = indexInAll(fresh.id);
        if (index < 0)
            continue;
        // The member list is refreshed even for a pending category, but its selection is left to
        // the toggle that is still waiting for its answer.
        m_all[index].archives = fresh.archives;
        if (!m_pending.contains(fresh.id))
            setSelectedLocally(fresh.id, holdsArchive(m_all.at(index)));
    }
}

void CategoryArchiveViewModel::search(const QString &text)
{
    if (m_searchText == text)
        return;
    m_searchText = text;
    applyFilter();
    Q_EMIT searchTextChanged();
}

void CategoryArchiveViewModel::applyFilter()
{
    QList<Category> matches;
    for (const Category &category : m_all) {
        if (category.name.contains(m_searchText, Qt::CaseInsensitive))
            matches.append(category);
    }
    // Goes from the last row up, so that removing a row does not shift the ones still to be
    // checked.
    for (int row = m_categories->count() - 1; row >= 0; --row) {
        if (!matches.contains(m_categories->categories().at(row)))
            m_categories->removeAt(row);
    }
    for (const Category &match : std::as_const(matches)) {
        if (m_categories->indexOfId(match.id) < 0)
            m_categories->append(match);
    }
}

QCoro::Task<bool> CategoryArchiveViewModel::addToCategory(QString categoryId)
{
    QPointer<CategoryArchiveViewModel> self(this);
    // A copy in the coroutine's own frame stays valid if the view model goes away during the call.
    // The id is taken by value for the same reason.
    const QString archive = m_archiveId;
    const bool ok = co_await CategoriesProvider::addArchiveToCategory(categoryId, archive);
    // With the view model gone the server's answer is still returned, only the local update is
    // skipped.
    if (!ok || !self)
        co_return ok;
    const int index = indexInAll(categoryId);
    if (index >= 0 && !m_all.at(index).archives.contains(archive))
        m_all[index].archives.append(archive);
    // Selects only a category that is still known; one dropped by a load during the call must not
    // stay in the selection. After toggle the state is usually set already, and this then emits
    // nothing.
    setSelectedLocally(categoryId, index >= 0);
    co_return true;
}

QCoro::Task<bool> CategoryArchiveViewModel::removeFromCategory(QString categoryId)
{
    QPointer<CategoryArchiveViewModel> self(this);
    const QString archive = m_archiveId;
    const bool ok = co_await CategoriesProvider::removeArchiveFromCategory(categoryId, archive);
    if (!ok || !self)
        co_return ok;
    const int index = indexInAll(categoryId);
    if (index >= 0)
        m_all[index].archives.removeAll(archive);
    setSelectedLocally(categoryId, false);
    co_return true;
}

// Checks run in order: unknown, pending, then already in the wanted state. Only after them is the
// toggle stamped and shown, so a rejected request leaves no trace in the counter.
QCoro::Task<bool> CategoryArchiveViewModel::toggle(QString categoryId, bool selected)
{
    if (indexInAll(categoryId) < 0)
        co_return false;
    if (m_pending.contains(categoryId)) {
        // A check box the user flipped meanwhile reads its row again and flips back.
        m_categories->selectionChanged(categoryId);
        co_return false;
    }
    if (isSelected(categoryId) == selected)
        co_return true;

    QPointer<CategoryArchiveViewModel> self(this);
    // Stamped before the server call, so a list requested earlier cannot undo this choice while
    // the call is running.
    m_toggledAt.insert(categoryId, ++m_toggles);
    setSelectedLocally(categoryId, selected);
    setPending(categoryId, true);
    bool ok = false;
    try {
        ok = selected ? co_await addToCategory(categoryId) : co_await removeFromCategory(categoryId);
    } catch (...) {
        // An exception is undone like a refusal, then passed on to the awaiting caller.
        if (self) {
            setPending(categoryId, false);
            setSelectedLocally(categoryId, !selected);
        }
        throw;
    }
    if (!self)
        co_return ok;
    setPending(categoryId, false);
    if (!ok)
        setSelectedLocally(categoryId, !selected);
    co_return ok;
}

void CategoryArchiveViewModel::loadCommand()
{
    DetachedCommand::run(load(), QStringLiteral("category load"));
}

void CategoryArchiveViewModel::setSelected(const QString &categoryId, bool selected)
{
    DetachedCommand::run(toggleThenReload(categoryId, selected), QStringLiteral("category toggle"));
}

// Reloads after a refused toggle too, but not after one that threw. The toggle's stamp is not
// newer than the mark reload takes: with both at 1, 1 > 1 is false, so the server's list is
// accepted for that category.
QCoro::Task<> CategoryArchiveViewModel::toggleThenReload(QString categoryId, bool selected)
{
    QPointer<CategoryArchiveViewModel> self(this);
    co_await toggle(categoryId, selected);
    if (self)
        co_await reload();
}

int CategoryArchiveViewModel::indexInAll(const QString &categoryId) const
{
    for (int index = 0; index < m_all.size(); ++index) {
        if (m_all.at(index).id == categoryId)
            return index;
    }
    return -1;
}

bool CategoryArchiveViewModel::toggledSince(const QString &categoryId, quint64 mark) const
{
    // Stamps start at 1, so the default 0 for a category never toggled is never newer than a mark.
    return m_toggledAt.value(categoryId, 0) > mark;
}

bool CategoryArchiveViewModel::holdsArchive(const Category &category) const
{
    return category.archives.contains(m_archiveId);
}

void CategoryArchiveViewModel::setSelectedLocally(const QString &categoryId, bool selected)
{
    // Removing reports whether the id was there and takes it out in one step; adding only checks
    // here and inserts below. Without a change no signal goes out.
    const bool changed = selected ? !m_selected.contains(categoryId) : m_selected.remove(categoryId);
    if (!changed)
        return;
    if (selected)
        m_selected.insert(categoryId);
    m_categories->selectionChanged(categoryId);
    Q_EMIT selectedIdsChanged();
}

void CategoryArchiveViewModel::setPending(const QString &categoryId, bool pending)
{
    const bool changed = pending ? !m_pending.contains(categoryId) : m_pending.remove(categoryId);
    if (!changed)
        return;
    if (pending)
        m_pending.insert(categoryId);
    // The row model's one notification serves both states, so the row reads its pending mark
    // again. The selected ids are unchanged, hence no selectedIdsChanged.
    m_categories->selectionChanged(categoryId);
}

} // namespace Tavrel::Shared::ViewModels

/*
 * Creates the archive list as its own child and passes refreshes on to it, either as a task to
 * await or as a detached command for QML.
 */
#include "Ui/Views/Tabs/Content/SearchResults.h"

#include "Shared/ViewModels/Base/DetachedCommand.h"

#include <QJSEngine>

namespace Tavrel::Ui::Views::Tabs::Content {

SearchResults::SearchResults(QObject *parent) : QObject(parent), m_list(new Controls::ArchiveList(this))
{
    // With C++ ownership the QML engine's garbage collector never deletes this object, which the
    // tab still points to.
    QJSEngine::setObjectOwnership(this, QJSEngine::CppOwnership);
}

SearchResults::~SearchResults() = default;

QCoro::Task<> SearchResults::refresh()
{
    return m_list->refresh();
}

void SearchResults::refreshCommand()
{
    Shared::ViewModels::DetachedCommand::run(refresh(), QStringLiteral("refreshing a search"));
}

} // namespace Tavrel::Ui::Views::Tabs::Content

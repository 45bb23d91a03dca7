/*
 * Sets up the bookmarks tab around a content object that is its child, with a fixed id and a
 * header text from the resources, and names its QML file.
 */
#include "Ui/Views/Tabs/BookmarksTab.h"

#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Resources/ResourceLoader.h"

namespace Tavrel::Ui::Views::Tabs {

BookmarksTab::BookmarksTab(QObject *parent) : ModernTab(parent), m_content(new Content::Bookmarks(this))
{
    setCustomTabId(QStringLiteral("Bookmarks"));
    setHeader(Resources::ResourceLoader::lookUp(QStringLiteral("Tabs/Bookmarks/Tab/Header")));
}

BookmarksTab::~BookmarksTab() = default;

QUrl BookmarksTab::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Tabs/BookmarksTabView.qml"));
}

} // namespace Tavrel::Ui::Views::Tabs

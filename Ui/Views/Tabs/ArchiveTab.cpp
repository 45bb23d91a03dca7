/*
 * Ties an archive's tab to the content object it creates as its child. The content's view model
 * supplies the title, the reader's position and the icon, and its change signals make the tab
 * rewrite its header or announce a new icon. Both archive constructors go through the plain one,
 * so the signals are connected before the archive is set. The load is prepared there and begun
 * through kept(); dispose() cuts the connections again.
 */
#include "Ui/Views/Tabs/ArchiveTab.h"

#include "Ui/Resources/ModuleUrl.h"

#include <QJSEngine>

#include <utility>

namespace Tavrel::Ui::Views::Tabs {

using Shared::Models::ArchiveTabState;
using Shared::Models::Main::Archive;
using Shared::ViewModels::ArchivePageViewModel;

namespace {
// The symbol font's star and picture, as the platform's icons for the tab.
constexpr int favoriteGlyph = 0xE113;
constexpr int picturesGlyph = 0xE158;
} // namespace

ArchiveTab::ArchiveTab(QObject *parent) : ModernTab(parent), m_content(new Content::ArchiveTabContent(this))
{
    wire();
}

ArchiveTab::ArchiveTab(Archive archive, QList<Archive> next) : ArchiveTab()
{
    setCustomTabId(QStringLiteral("Archive_") + archive.arcid);
    // The archive is set before startLoad(), whose call moves it away. An empty `next` still
    // arrives as a present list, unlike the nullopt a restored tab passes.
    m_content->data()->setArchive(archive);
    m_content->startLoad(std::move(archive), std::move(next), std::nullopt);
}

ArchiveTab::ArchiveTab(Archive archive, ArchiveTabState state) : ArchiveTab()
{
    setCustomTabId(QStringLiteral("Archive_") + archive.arcid);
    m_content->data()->setArchive(archive);
    m_content->startLoad(std::move(archive), std::nullopt, std::move(state));
}

ArchiveTab::~ArchiveTab() = default;

void ArchiveTab::wire()
{
    // QML reads the content through a property; the explicit ownership keeps its garbage collector
    // from deleting an object the tab still points to.
    QJSEngine::setObjectOwnership(m_content, QJSEngine::CppOwnership);
    ArchivePageViewModel *data = m_content->data();
    connect(data, &ArchivePageViewModel::archiveChanged, this, &ArchiveTab::updateHeader);
    connect(data, &ArchivePageViewModel::showReaderChanged, this, &ArchiveTab::updateHeader);
    connect(data, &ArchivePageViewModel::readerProgressChanged, this, &ArchiveTab::updateHeader);
    connect(data, &ArchivePageViewModel::pagesChanged, this, &ArchiveTab::updateHeader);
    connect(data, &ArchivePageViewModel::iconChanged, this, &ArchiveTab::iconChanged);
    connect(data, &ArchivePageViewModel::bookmarkedChanged, this, [this] {
        Q_EMIT iconChanged();
        Q_EMIT iconGlyphChanged();
    });
    // No signal has fired yet, so the first header is written by hand.
    updateHeader();
}

QUrl ArchiveTab::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Tabs/ArchiveTabView.qml"));
}

QVariant ArchiveTab::icon() const
{
    return m_content->data()->icon();
}

int ArchiveTab::iconGlyph() const
{
    return m_content->data()->bookmarked() ? favoriteGlyph : picturesGlyph;
}

QString ArchiveTab::positionText(bool readerOpen, int position, int pages)
{
    if (!readerOpen)
        return {};
    // Position 3 of 20 gives " (3/20)"; the leading space parts it from the title.
    QString text = QStringLiteral(" (");
    text += QString::number(position);
    text += QLatin1Char('/');
    text += QString::number(pages);
    text += QLatin1Char(')');
    return text;
}

void ArchiveTab::updateHeader()
{
    const ArchivePageViewModel *data = m_content->data();
    setHeader(data->title(), positionText(data->showReader(), data->readerProgress(), data->pages()));
    setToolTip(data->title());
}

std::shared_ptr<Shared::Models::TabState> ArchiveTab::getTabState() const
{
    return m_content->getTabState();
}

void ArchiveTab::requestRedraw()
{
    m_content->redrawReader();
}

void ArchiveTab::kept()
{
    m_content->beginLoad();
}

void ArchiveTab::dispose()
{
    m_content->removeEvent();
    // Drops the view model's connections to this tab, the lambda's included, so a late change no
    // longer touches the header of a disposed tab.
    disconnect(m_content->data(), nullptr, this, nullptr);
    ModernTab::dispose();
}

} // namespace Tavrel::Ui::Views::Tabs

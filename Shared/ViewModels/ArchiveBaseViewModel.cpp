/*
 * Keeps one archive record for the view models built on it and turns changes of that record and of
 * a few flags into signals. A new record comes in through setArchive() or loadArchive(), and both
 * end in replaceArchive(), which announces the properties drawn from it. The flag setters compare
 * the derived states before and after a change.
 */
#include "Shared/ViewModels/ArchiveBaseViewModel.h"

#include "Shared/Providers/ArchivesProvider.h"

#include <QPointer>

namespace Tavrel::Shared::ViewModels {

ArchiveBaseViewModel::ArchiveBaseViewModel(std::shared_ptr<Services::SettingsService> settings,
                                           std::shared_ptr<Services::ArchivesService> archives,
                                           std::shared_ptr<Services::ApiService> api,
                                           std::shared_ptr<Services::PlatformService> platform,
                                           std::shared_ptr<Services::TabsService> tabs, QObject *parent)
    : QObject(parent)
    , m_settings(std::move(settings))
    , m_archives(std::move(archives))
    , m_api(std::move(api))
    , m_platform(std::move(platform))
    , m_tabs(std::move(tabs))
{
}

ArchiveBaseViewModel::~ArchiveBaseViewModel() = default;

void ArchiveBaseViewModel::setArchive(const Models::Main::Archive &archive)
{
    // An equal record is dropped without a signal; loadArchive() goes round this check.
    if (archive == m_archive)
        return;
    replaceArchive(archive);
}

void ArchiveBaseViewModel::replaceArchive(const Models::Main::Archive &archive)
{
    m_archive = archive;
    Q_EMIT archiveChanged();
    Q_EMIT isNewChanged();
    Q_EMIT pagesChanged();
    Q_EMIT ratingChanged();
}

int ArchiveBaseViewModel::pages() const
{
    // A record without a count falls back to setPages(): with pagecount 0 and setPages(24) the
    // answer is 24, with pagecount 30 it stays 30.
    return m_archive.pagecount != 0 ? m_archive.pagecount : m_lastPages;
}

void ArchiveBaseViewModel::setPages(int pages)
{
    m_lastPages = pages;
    Q_EMIT pagesChanged();
}

void ArchiveBaseViewModel::setControlsEnabled(bool enabled)
{
    // Both derived getters are read before the flag changes, so a signal goes out just when the
    // visible value differs afterwards.
    const bool before = controlsEnabled();
    const bool downloadingBefore = downloading();
    m_controlsEnabled = enabled;
    if (controlsEnabled() != before)
        Q_EMIT controlsEnabledChanged();
    if (downloading() != downloadingBefore)
        Q_EMIT downloadingChanged();
}

void ArchiveBaseViewModel::setRefreshOnErrorButton(bool show)
{
    if (show == m_refreshOnErrorButton)
        return;
    const bool before = controlsEnabled();
    const bool downloadingBefore = downloading();
    m_refreshOnErrorButton = show;
    Q_EMIT refreshOnErrorButtonChanged();
    if (controlsEnabled() != before)
        Q_EMIT controlsEnabledChanged();
    if (downloading() != downloadingBefore)
        Q_EMIT downloadingChanged();
}

void ArchiveBaseViewModel::setDownloadFlag(bool downloading)
{
    const bool before = this->downloading();
    m_downloadFlag = downloading;
    if (this->downloading() != before)
        Q_EMIT downloadingChanged();
}

QCoro::Task<> ArchiveBaseViewModel::loadArchive()
{
    QPointer self(this);
    // Copied before the wait, because another archive may be set meanwhile and its record must not
    // be overwritten by this late answer.
    const QString id = m_archive.arcid;
    auto record = co_await Providers::ArchivesProvider::getArchive(id);
    if (!self || !record || m_archive.arcid != id)
        co_return;
    // Same id, fresher members: replaced even though it compares equal.
    replaceArchive(*record);
}

} // namespace Tavrel::Shared::ViewModels

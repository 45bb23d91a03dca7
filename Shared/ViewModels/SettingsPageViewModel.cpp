#include "Shared/ViewModels/SettingsPageViewModel.h"

#include "Shared/Models/Enums.h"
#include "Shared/Models/ServerProfile.h"
#include "Shared/Providers/CategoriesProvider.h"
#include "Shared/Services/ApiService.h"
#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/ControlFlags.h"
#include "Shared/Services/IBrannockService.h"
#include "Shared/Services/ICreateProfileDialog.h"
#include "Shared/Services/ImagesService.h"
#include "Shared/Services/PlatformService.h"
#include "Shared/Services/SettingsService.h"
#include "Shared/Services/TabsService.h"
#include "Shared/Services/UpdatesService.h"
#include "Shared/ViewModels/Base/TextFormat.h"

#include <QDebug>
#include <QMetaEnum>
#include <QUrl>
#include <QVariantMap>

#include <exception>
#include <utility>

namespace Tavrel::Shared::ViewModels {

using Models::Main::Category;
using Models::ServerProfile;

namespace {

const QString defaultSort = QStringLiteral("title");

// Fire-and-forget for the views' commands: what a command raises is logged, never lost in a dropped task.
QCoro::Task<> runDetached(QCoro::Task<> task, const char *what)
{
    try {
        co_await std::move(task);
    } catch (const std::exception &error) {
        qWarning().noquote() << "Settings:" << what << "failed:" << error.what();
    }
}

} // namespace

SettingsPageViewModel::SettingsPageViewModel(std::shared_ptr<Services::SettingsService> settings,
                                             std::shared_ptr<Services::ImagesService> images,
                                             std::shared_ptr<Services::ArchivesService> archives,
                                             std::shared_ptr<Services::PlatformService> platform,
                                             std::shared_ptr<Services::UpdatesService> updates,
                                             std::shared_ptr<Services::ApiService> api,
                                             std::shared_ptr<Services::TabsService> tabs,
                                             std::shared_ptr<Services::IBrannockService> brannock, QObject *parent)
    : QObject(parent),
      m_settings(std::move(settings)),
      m_images(std::move(images)),
      m_archives(std::move(archives)),
      m_platform(std::move(platform)),
      m_updates(std::move(updates)),
      m_api(std::move(api)),
      m_tabs(std::move(tabs)),
      m_brannock(std::move(brannock))
{
    // The library's namespaces as they are now; a later connection does not refill the list.
    if (m_archives)
        m_sortBy = m_archives->namespaces();
    m_lastSortByIndex = sortByIndex();
}

SettingsPageViewModel::~SettingsPageViewModel() = default;

// Default sort

int SettingsPageViewModel::sortByIndex() const
{
    return static_cast<int>(m_sortBy.indexOf(m_settings->sortByDefault()));
}

void SettingsPageViewModel::setSortByIndex(int index)
{
    if (index == m_lastSortByIndex || index < -1 || index >= m_sortBy.size())
        return;
    m_lastSortByIndex = index;
    m_settings->setSortByDefault(index == -1 ? defaultSort : m_sortBy.at(index));
    Q_EMIT sortByIndexChanged();
}

// Profiles

QString SettingsPageViewModel::completeAddress(const QString &address)
{
    if (address.startsWith(QLatin1String("http://")) || address.startsWith(QLatin1String("https://")))
        return address;
    return QStringLiteral("http://") + address;
}

std::shared_ptr<ServerProfile> SettingsPageViewModel::listed(QObject *profile) const
{
    if (!profile)
        return nullptr;
    for (const std::shared_ptr<ServerProfile> &candidate : m_settings->profiles()) {
        if (candidate.get() == profile)
            return candidate;
    }
    return nullptr;
}

QCoro::Task<> SettingsPageViewModel::addProfile()
{
    QPointer<SettingsPageViewModel> self(this);
    auto dialog = m_platform->createDialog<Services::ICreateProfileDialog>(Models::Dialog::ServerProfile,
                                                                          {QVariant(false)});
    const Models::IDialogResult answer = co_await m_platform->showDialog(dialog);
    if (!self || answer != Models::IDialogResult::Primary)
        co_return;
    m_settings->addProfile(dialog->name(), completeAddress(dialog->address()), dialog->apiKey(),
                           dialog->integration());
}

QCoro::Task<> SettingsPageViewModel::editProfile(std::shared_ptr<ServerProfile> profile)
{
    if (!profile)
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    auto dialog = m_platform->createDialog<Services::ICreateProfileDialog>(Models::Dialog::ServerProfile,
                                                                          {QVariant(true)});
    dialog->setName(profile->name());
    dialog->setAddress(profile->serverAddress());
    dialog->setApiKey(profile->serverApiKey());
    dialog->setIntegration(profile->integration());
    const Models::IDialogResult answer = co_await m_platform->showDialog(dialog);
    if (!self || answer != Models::IDialogResult::Primary)
        co_return;
    m_settings->modifyProfile(profile->uid(), dialog->name(), completeAddress(dialog->address()),
                              dialog->apiKey(), dialog->integration());
    const std::shared_ptr<ServerProfile> current = m_settings->profile();
    if (current && current->uid() == profile->uid())
        m_api->refreshSettings(*profile, QStringLiteral("en"));
}

QCoro::Task<> SettingsPageViewModel::removeProfile(std::shared_ptr<ServerProfile> profile)
{
    if (!profile)
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    // Asked before the question: the answer may take long and the current profile must not be guessed later.
    const std::shared_ptr<ServerProfile> current = m_settings->profile();
    const bool wasCurrent = current && current->uid() == profile->uid();

    const QString content = TextFormat::format(
        m_platform->getLocalizedString(QString::fromLatin1(removeContentKey)), {profile->name()});
    const Models::IDialogResult answer =
        co_await m_platform->openGenericDialog(m_platform->getLocalizedString(QString::fromLatin1(removeTitleKey)),
                                               m_platform->getLocalizedString(QString::fromLatin1(removePrimaryKey)),
                                               QString(),
                                               m_platform->getLocalizedString(QString::fromLatin1(removeCloseKey)),
                                               QVariant(content));
    if (!self || answer != Models::IDialogResult::Primary)
        co_return;
    m_settings->removeProfile(profile->uid());
    if (wasCurrent || m_settings->profiles().isEmpty()) {
        m_tabs->closeAllTabs();
        m_platform->goToPage(Models::Pages::FirstRun, Models::PagesTransition::DrillIn, QVariant());
    }
}

void SettingsPageViewModel::continueProfile(std::shared_ptr<ServerProfile> profile)
{
    if (!profile)
        return;
    m_settings->setProfile(std::move(profile));
    m_settings->setFirstStartup(false);
    m_platform->goToPage(Models::Pages::Loading, Models::PagesTransition::DrillIn, QVariant());
}

void SettingsPageViewModel::changeProfilesLocation()
{
    // Choosing another place is not offered; the page only reads the path again.
    Q_EMIT m_settings->profilesPathLocationChanged();
}

void SettingsPageViewModel::resetProfilesLocation()
{
    m_settings->resetProfilesLocation();
}

// Bookmark category

bool SettingsPageViewModel::serverKeepsBookmarkLink() const
{
    return m_api && m_api->controlFlags() && m_api->controlFlags()->v0940();
}

QVariantList SettingsPageViewModel::categoryItems() const
{
    QVariantList items;
    items.reserve(m_categories.size());
    for (const Category &category : m_categories)
        items.append(QVariantMap{{QStringLiteral("id"), category.id}, {QStringLiteral("name"), category.name}});
    return items;
}

QCoro::Task<> SettingsPageViewModel::refreshCategories()
{
    QPointer<SettingsPageViewModel> self(this);
    const quint64 pass = ++m_categoriesPass;
    if (!m_categories.isEmpty()) {
        m_categories.clear();
        Q_EMIT categoriesChanged();
    }
    if (!serverKeepsBookmarkLink())
        co_return;
    const std::optional<QList<Category>> fetched = co_await Providers::CategoriesProvider::getCategories();
    // A newer refresh owns the list now: filling it here as well would show every category twice.
    if (!self || pass != m_categoriesPass || !fetched)
        co_return;
    const QString link = m_archives->bookmarkLink();
    std::optional<Category> linked;
    for (const Category &category : *fetched) {
        if (!category.search.isEmpty())
            continue;
        m_categories.append(category);
        if (category.id == link)
            linked = category;
    }
    if (!m_categories.isEmpty())
        Q_EMIT categoriesChanged();
    if (linked)
        setBookmarkLink(linked);
}

void SettingsPageViewModel::setBookmarkLink(std::optional<Category> category)
{
    // Category equality is by id; a renamed copy of the same category is no change.
    if (m_bookmarkLink.has_value() == category.has_value() && (!category || *m_bookmarkLink == *category))
        return;
    m_bookmarkLink = category;
    runDetached(updateBookmarkLink(std::move(category)), "the bookmark category update");
    Q_EMIT bookmarkLinkChanged();
}

void SettingsPageViewModel::setBookmarkLinkId(const QString &id)
{
    if (id.isEmpty()) {
        setBookmarkLink(std::nullopt);
        return;
    }
    for (const Category &category : std::as_const(m_categories)) {
        if (category.id == id) {
            setBookmarkLink(category);
            return;
        }
    }
}

QCoro::Task<> SettingsPageViewModel::updateBookmarkLink(std::optional<Category> category)
{
    if (!serverKeepsBookmarkLink() || !category || category->id == m_archives->bookmarkLink())
        co_return;
    const std::shared_ptr<Services::ArchivesService> archives = m_archives;
    // The server's answer is not needed: a failure has been shown, and the choice stands locally.
    co_await Providers::CategoriesProvider::setBookmarkLink(category->id);
    archives->setBookmarkLink(category->id);
}

QCoro::Task<> SettingsPageViewModel::clearBookmarkLink()
{
    if (!serverKeepsBookmarkLink())
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    const std::shared_ptr<Services::ArchivesService> archives = m_archives;
    co_await Providers::CategoriesProvider::deleteBookmarkLink();
    archives->setBookmarkLink(QString());
    if (!self || !m_bookmarkLink)
        co_return;
    m_bookmarkLink.reset();
    Q_EMIT bookmarkLinkChanged();
}

// Thumbnail cache

void SettingsPageViewModel::setProgressCache(bool busy)
{
    if (m_progressCache == busy)
        return;
    m_progressCache = busy;
    Q_EMIT progressCacheChanged();
}

QCoro::Task<> SettingsPageViewModel::measureThumbnailCache()
{
    QPointer<SettingsPageViewModel> self(this);
    const qint64 size = co_await m_images->getThumbnailCacheSize();
    if (!self || size == m_thumbnailCacheSize)
        co_return;
    m_thumbnailCacheSize = size;
    Q_EMIT thumbnailCacheSizeChanged();
}

QCoro::Task<> SettingsPageViewModel::updateThumbnailCacheSize()
{
    if (m_progressCache)
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    setProgressCache(true);
    try {
        co_await measureThumbnailCache();
    } catch (...) {
        // An unreadable folder must not leave the page busy for good.
        if (self)
            setProgressCache(false);
        throw;
    }
    if (self)
        setProgressCache(false);
}

QCoro::Task<> SettingsPageViewModel::clearThumbnailCache()
{
    if (m_progressCache)
        co_return;
    QPointer<SettingsPageViewModel> self(this);
    setProgressCache(true);
    try {
        // Measured even when the deletion stopped half-way, so the size shown is what is left.
        std::exception_ptr failure;
        try {
            co_await m_images->deleteThumbnailCache();
        } catch (...) {
            failure = std::current_exception();
        }
        if (self)
            co_await measureThumbnailCache();
        if (failure)
            std::rethrow_exception(failure);
    } catch (...) {
        if (self)
            setProgressCache(false);
        throw;
    }
    if (self)
        setProgressCache(false);
}

// Local server options

void SettingsPageViewModel::offerSetting(QVariant value, const char *key)
{
    const std::shared_ptr<ServerProfile> current = m_settings->profile();
    if (!current || !current->integration())
        return;
    runDetached(saveSetting(std::move(value), QString::fromLatin1(key)), "saving a local server option");
}

QCoro::Task<> SettingsPageViewModel::saveSetting(QVariant value, QString key)
{
    bool known = false;
    const int number = QMetaEnum::fromType<Models::SettingType>().keyToValue(key.toLatin1().constData(), &known);
    if (!known || number == static_cast<int>(Models::SettingType::None) || !m_brannock)
        co_return;
    const std::shared_ptr<Services::IBrannockService> brannock = m_brannock;
    co_await brannock->saveSetting(static_cast<Models::SettingType>(number), std::move(value));
}

void SettingsPageViewModel::setContentFolder(const QString &folder)
{
    if (folder.isNull())
        return;
    offerChanged(&SettingsPageViewModel::m_contentFolder, folder, &SettingsPageViewModel::contentFolderChanged,
                 "ContentFolder");
}

void SettingsPageViewModel::setThumbnailFolder(const QString &folder)
{
    if (folder.isNull())
        return;
    offerChanged(&SettingsPageViewModel::m_thumbnailFolder, folder, &SettingsPageViewModel::thumbnailFolderChanged,
                 "ThumbnailFolder");
}

void SettingsPageViewModel::setStartServerAutomatically(bool value)
{
    offerChanged(&SettingsPageViewModel::m_startServerAutomatically, value,
                 &SettingsPageViewModel::startServerAutomaticallyChanged, "StartServerAutomatically");
}

void SettingsPageViewModel::setStartWithWindows(bool value)
{
    offerChanged(&SettingsPageViewModel::m_startWithWindows, value, &SettingsPageViewModel::startWithWindowsChanged,
                 "StartWithWindows");
}

void SettingsPageViewModel::setForceDebugMode(bool value)
{
    offerChanged(&SettingsPageViewModel::m_forceDebugMode, value, &SettingsPageViewModel::forceDebugModeChanged,
                 "ForceDebugMode");
}

void SettingsPageViewModel::setUseWSL2(bool value)
{
    offerChanged(&SettingsPageViewModel::m_useWSL2, value, &SettingsPageViewModel::useWSL2Changed, "UseWSL2");
}

void SettingsPageViewModel::setNetworkPort(int port)
{
    if (port == m_networkPort)
        return;
    m_networkPort = port;
    Q_EMIT networkPortChanged();
    // The companion keeps the port as text.
    offerSetting(QString::number(port), "NetworkPort");
}

// Links

QCoro::Task<bool> SettingsPageViewModel::openLink(QString text)
{
    const QUrl address(text, QUrl::StrictMode);
    if (!address.isValid() || address.isRelative() || address.host().isEmpty())
        co_return false;
    co_return co_await m_platform->openInBrowser(address);
}

// Commands

void SettingsPageViewModel::addProfileCommand()
{
    runDetached(addProfile(), "adding a profile");
}

void SettingsPageViewModel::editProfileCommand(QObject *profile)
{
    runDetached(editProfile(listed(profile)), "editing a profile");
}

void SettingsPageViewModel::removeProfileCommand(QObject *profile)
{
    runDetached(removeProfile(listed(profile)), "removing a profile");
}

void SettingsPageViewModel::continueProfileCommand(QObject *profile)
{
    continueProfile(listed(profile));
}

void SettingsPageViewModel::changeProfilesLocationCommand()
{
    changeProfilesLocation();
}

void SettingsPageViewModel::resetProfilesLocationCommand()
{
    resetProfilesLocation();
}

void SettingsPageViewModel::refreshCategoriesCommand()
{
    runDetached(refreshCategories(), "loading the categories");
}

void SettingsPageViewModel::clearBookmarkLinkCommand()
{
    runDetached(clearBookmarkLink(), "clearing the bookmark category");
}

void SettingsPageViewModel::updateThumbnailCacheSizeCommand()
{
    runDetached(updateThumbnailCacheSize(), "measuring the thumbnail cache");
}

void SettingsPageViewModel::clearThumbnailCacheCommand()
{
    runDetached(clearThumbnailCache(), "clearing the thumbnail cache");
}

void SettingsPageViewModel::openLinkCommand(const QString &text)
{
    auto launch = [](SettingsPageViewModel *self, QString address) -> QCoro::Task<> {
        co_await self->openLink(std::move(address));
    };
    runDetached(launch(this, text), "opening a link");
}

} // namespace Tavrel::Shared::ViewModels

/*
 * Answers platform calls with fixed values and keeps nothing between them. The browser and dialog
 * coroutines complete without suspending, while the theme, clipboard and navigation calls have
 * empty bodies.
 */
#include "Shared/Services/StubPlatformService.h"

namespace Tavrel::Shared::Services {

StubPlatformService::StubPlatformService(QObject *parent) : PlatformService(parent) {}

void StubPlatformService::init() {}

QString StubPlatformService::getLocalizedString(const QString &key) const
{
    return key;
}

QCoro::Task<bool> StubPlatformService::openInBrowser(QUrl)
{
    // False tells the caller that the address was not opened.
    co_return false;
}

QCoro::Task<Models::IDialogResult> StubPlatformService::showDialog(std::shared_ptr<IDialog>)
{
    // The dialog is not touched, so a caller must not rely on its having been shown or filled in.
    co_return Models::IDialogResult::None;
}

QCoro::Task<Models::IDialogResult> StubPlatformService::openGenericDialog(QString, QString, QString, QString, QVariant)
{
    co_return Models::IDialogResult::None;
}

QCoro::Task<Models::IDialogResult> StubPlatformService::openDialog(Models::Dialog, QVariantList)
{
    co_return Models::IDialogResult::None;
}

Models::Version StubPlatformService::version() const
{
    return Models::Version(0, 0, 0, 0);
}

void StubPlatformService::changeTheme(Models::AppTheme) {}

void StubPlatformService::copyToClipboard(const QString &) {}

void StubPlatformService::goToPage(Models::Pages, Models::PagesTransition, const QVariant &) {}

bool StubPlatformService::animationsEnabled() const
{
    return false;
}

} // namespace Tavrel::Shared::Services

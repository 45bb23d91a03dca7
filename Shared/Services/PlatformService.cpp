/*
 * Supplies the defaults a derived desktop class overrides: requests to show a dialog or open an
 * address finish at once with None or false. Only the symbol map holds state here, filled by
 * addSymbol() and read by symbol() under one mutex.
 */
#include "Shared/Services/PlatformService.h"

namespace Tavrel::Shared::Services {

PlatformService::PlatformService(QObject *parent) : QObject(parent) {}

PlatformService::~PlatformService() = default;

void PlatformService::init() {}

// Echoes the key, so "area/text" is shown as it stands.
QString PlatformService::getLocalizedString(const QString &key) const
{
    return key;
}

QCoro::Task<bool> PlatformService::openInBrowser(QUrl)
{
    co_return false;
}

QCoro::Task<Models::IDialogResult> PlatformService::showDialog(std::shared_ptr<IDialog>)
{
    co_return Models::IDialogResult::None;
}

QCoro::Task<Models::IDialogResult> PlatformService::openGenericDialog(QString, QString, QString, QString, QVariant)
{
    co_return Models::IDialogResult::None;
}

QCoro::Task<Models::IDialogResult> PlatformService::openDialog(Models::Dialog, QVariantList)
{
    co_return Models::IDialogResult::None;
}

bool PlatformService::animationsEnabled() const
{
    return false;
}

QVariant PlatformService::symbol(Models::Symbol symbol) const
{
    // Held until the icon has been copied into the result, as addSymbol() may change the map
    // meanwhile.
    std::lock_guard lock(m_symbolsMutex);
    const auto found = m_symbols.find(symbol);
    if (found == m_symbols.end())
        throw KeyNotFoundError(QStringLiteral("No icon is added for %1.").arg(Detail::kindName(symbol)));
    return found->second;
}

void PlatformService::addSymbol(Models::Symbol symbol, const QVariant &icon)
{
    std::lock_guard lock(m_symbolsMutex);
    // Checked first because emplace() alone would silently keep the old icon.
    if (m_symbols.find(symbol) != m_symbols.end())
        throw DuplicateKeyError(QStringLiteral("An icon is already added for %1.").arg(Detail::kindName(symbol)));
    m_symbols.emplace(symbol, icon);
}

} // namespace Tavrel::Shared::Services

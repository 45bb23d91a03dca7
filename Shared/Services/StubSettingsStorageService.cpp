/*
 * Reads ignore the key and give an invalid QVariant, so a value just stored is not found by the
 * next read. Nothing depends on init() having run, and it completes without suspending.
 */
#include "Shared/Services/StubSettingsStorageService.h"

namespace Tavrel::Shared::Services {

QCoro::Task<> StubSettingsStorageService::init()
{
    co_return;
}

QVariant StubSettingsStorageService::localValue(const QString &) const
{
    return {};
}

QVariant StubSettingsStorageService::roamedValue(const QString &) const
{
    return {};
}

void StubSettingsStorageService::storeObjectLocal(const QString &, const QVariant &) {}

void StubSettingsStorageService::storeObjectRoamed(const QString &, const QVariant &) {}

void StubSettingsStorageService::deleteObjectLocal(const QString &) {}

void StubSettingsStorageService::deleteObjectRoamed(const QString &) {}

} // namespace Tavrel::Shared::Services

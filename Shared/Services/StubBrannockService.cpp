/*
 * Both coroutines finish without awaiting: a load gives an invalid QVariant, a save drops its
 * value.
 */
#include "Shared/Services/StubBrannockService.h"

namespace Tavrel::Shared::Services {

QCoro::Task<QVariant> StubBrannockService::loadSetting(Models::SettingType)
{
    co_return QVariant();
}

QCoro::Task<> StubBrannockService::saveSetting(Models::SettingType, QVariant)
{
    co_return;
}

} // namespace Tavrel::Shared::Services

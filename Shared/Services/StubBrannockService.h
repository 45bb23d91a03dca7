#pragma once

#include "Shared/Services/IBrannockService.h"

namespace Tavrel::Shared::Services {

// No companion component: loading gives no value (so the typed load gives the type's default), saving keeps nothing.
class StubBrannockService : public IBrannockService
{
public:
    using IBrannockService::loadSetting;

    QCoro::Task<QVariant> loadSetting(Models::SettingType setting) override;
    QCoro::Task<> saveSetting(Models::SettingType setting, QVariant value) override;
};

} // namespace Tavrel::Shared::Services

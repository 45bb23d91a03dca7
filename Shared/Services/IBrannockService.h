#pragma once

#include "Shared/Extensions/VariantExtensions.h"
#include "Shared/Models/Enums.h"

#include <QVariant>
#include <qcoro/qcorotask.h>

namespace Tavrel::Shared::Services {

// The companion component that runs a local LANraragi server, used only for profiles whose integration flag is
// set. Only the stub exists on the desktop.
class IBrannockService
{
public:
    virtual ~IBrannockService() = default;

    // The component's value for a setting; an invalid QVariant when it has none.
    virtual QCoro::Task<QVariant> loadSetting(Models::SettingType setting) = 0;
    virtual QCoro::Task<> saveSetting(Models::SettingType setting, QVariant value) = 0;

    // The value as T; the type's default when the component has none or holds another kind of value.
    template<typename T>
    QCoro::Task<T> loadSetting(Models::SettingType setting)
    {
        const QVariant value = co_await loadSetting(setting);
        co_return Extensions::strictVariantValue<T>(value).value_or(T{});
    }
};

} // namespace Tavrel::Shared::Services

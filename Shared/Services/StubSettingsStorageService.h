#pragma once

#include "Shared/Services/ISettingsStorageService.h"

namespace Tavrel::Shared::Services {

// A settings store that holds nothing: every getter gives its default, storing and deleting keep and save nothing.
class StubSettingsStorageService : public ISettingsStorageService
{
public:
    QCoro::Task<> init() override;
    [[nodiscard]] QVariant localValue(const QString &key) const override;
    [[nodiscard]] QVariant roamedValue(const QString &key) const override;
    void storeObjectLocal(const QString &key, const QVariant &value) override;
    void storeObjectRoamed(const QString &key, const QVariant &value) override;
    void deleteObjectLocal(const QString &key) override;
    void deleteObjectRoamed(const QString &key) override;
};

} // namespace Tavrel::Shared::Services

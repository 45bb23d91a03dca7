#pragma once

#include "Shared/Services/ISettingsStorageService.h"

#include <QStringList>
#include <QVariantMap>

#include <stdexcept>

namespace Tavrel::Testing {

// A settings store in memory that outlives the services using it, as the settings files outlive a run. The desktop
// store writes both files on every store and delete: `saves` counts those, so a test sees that a setter saved even
// when the value stayed the same, and `journal` notes each ("local MinVersion=0.9.20", "roamed -Profiles") in
// order. `failSaves` makes every save fail like a full disk, after the value was taken, as the desktop store does.
class MemorySettingsStore : public Shared::Services::ISettingsStorageService
{
public:
    QCoro::Task<> init() override { co_return; }
    [[nodiscard]] QVariant localValue(const QString &key) const override { return local.value(key); }
    [[nodiscard]] QVariant roamedValue(const QString &key) const override { return roamed.value(key); }
    void storeObjectLocal(const QString &key, const QVariant &value) override
    {
        store(local, QStringLiteral("local"), key, value);
    }
    void storeObjectRoamed(const QString &key, const QVariant &value) override
    {
        store(roamed, QStringLiteral("roamed"), key, value);
    }
    void deleteObjectLocal(const QString &key) override { remove(local, QStringLiteral("local"), key); }
    void deleteObjectRoamed(const QString &key) override { remove(roamed, QStringLiteral("roamed"), key); }

    QVariantMap local;
    QVariantMap roamed;
    int saves = 0;
    QStringList journal;
    bool failSaves = false;

private:
    void store(QVariantMap &values, const QString &where, const QString &key, const QVariant &value)
    {
        values.insert(key, value);
        journal.append(where + QLatin1Char(' ') + key + QLatin1Char('=') + value.toString());
        save();
    }
    void remove(QVariantMap &values, const QString &where, const QString &key)
    {
        values.remove(key);
        journal.append(where + QStringLiteral(" -") + key);
        save();
    }
    void save()
    {
        ++saves;
        if (failSaves)
            throw std::runtime_error("No space left on device");
    }
};

} // namespace Tavrel::Testing

#pragma once

#include "Shared/Services/ISettingsStorageService.h"

#include <QStringList>
#include <QVariantMap>

#include <stdexcept>

namespace Tavrel::Testing {

// A settings store in memory that outlives the services using it, as the settings files outlive a run. It notes
// every store and delete ("local MinVersion=0.9.20") in order, and can be made to fail its saves like a full
// disk.
class JournalSettingsStore : public Shared::Services::ISettingsStorageService
{
public:
    QCoro::Task<> init() override { co_return; }
    [[nodiscard]] QVariant localValue(const QString &key) const override { return m_local.value(key); }
    [[nodiscard]] QVariant roamedValue(const QString &key) const override { return m_roamed.value(key); }
    void storeObjectLocal(const QString &key, const QVariant &value) override
    {
        store(m_local, QStringLiteral("local"), key, value);
    }
    void storeObjectRoamed(const QString &key, const QVariant &value) override
    {
        store(m_roamed, QStringLiteral("roamed"), key, value);
    }
    void deleteObjectLocal(const QString &key) override { remove(m_local, QStringLiteral("local"), key); }
    void deleteObjectRoamed(const QString &key) override { remove(m_roamed, QStringLiteral("roamed"), key); }

    QStringList journal;
    bool failSaves = false;

private:
    void store(QVariantMap &values, const QString &where, const QString &key, const QVariant &value)
    {
        values.insert(key, value);
        journal.append(where + QLatin1Char(' ') + key + QLatin1Char('=') + value.toString());
        if (failSaves)
            throw std::runtime_error("No space left on device");
    }
    void remove(QVariantMap &values, const QString &where, const QString &key)
    {
        values.remove(key);
        journal.append(where + QStringLiteral(" -") + key);
        if (failSaves)
            throw std::runtime_error("No space left on device");
    }

    QVariantMap m_local;
    QVariantMap m_roamed;
};

} // namespace Tavrel::Testing

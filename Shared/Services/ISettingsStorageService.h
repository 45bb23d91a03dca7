#pragma once

#include "Shared/Extensions/VariantExtensions.h"
#include "Shared/Services/IService.h"

#include <QString>
#include <QVariant>

namespace Tavrel::Shared::Services {

// The settings store: two dictionaries of named values, one local to the machine and one that roams with the
// user. Values are booleans, 32-bit integers (enumerations as their numbers), texts and JSON texts.
//
// The typed getters never raise over what a file holds: a key that is absent or null, or a value of another
// kind than asked (a hand-edited file, a file of an older version), gives the default, so a bad value can never
// stop the program from starting. An integer that fits converts between integer widths and to an enumeration
// with that number; a text never becomes a number, a number never becomes a flag or a text
// (Extensions::strictVariantValue has the full rule).
class ISettingsStorageService : public IService
{
public:
    // The stored value, or an invalid QVariant when the key is absent or holds null.
    [[nodiscard]] virtual QVariant localValue(const QString &key) const = 0;
    [[nodiscard]] virtual QVariant roamedValue(const QString &key) const = 0;

    // Set the key (adding or replacing) in one dictionary and save.
    virtual void storeObjectLocal(const QString &key, const QVariant &value) = 0;
    virtual void storeObjectRoamed(const QString &key, const QVariant &value) = 0;

    // Remove the key from one dictionary (nothing when absent) and save.
    virtual void deleteObjectLocal(const QString &key) = 0;
    virtual void deleteObjectRoamed(const QString &key) = 0;

    template<typename T>
    [[nodiscard]] T getObjectLocal(const T &defaultValue, const QString &key) const
    {
        return Extensions::strictVariantValue<T>(localValue(key)).value_or(defaultValue);
    }
    template<typename T>
    [[nodiscard]] T getObjectRoamed(const T &defaultValue, const QString &key) const
    {
        return Extensions::strictVariantValue<T>(roamedValue(key)).value_or(defaultValue);
    }

    // The same with the type's default (a null QString for texts).
    template<typename T>
    [[nodiscard]] T getObjectLocal(const QString &key) const
    {
        return getObjectLocal<T>(T{}, key);
    }
    template<typename T>
    [[nodiscard]] T getObjectRoamed(const QString &key) const
    {
        return getObjectRoamed<T>(T{}, key);
    }
};

} // namespace Tavrel::Shared::Services

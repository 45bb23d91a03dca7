#pragma once

#include "Shared/Json/JsonFwd.h"

#include <QHashFunctions>
#include <QMetaType>
#include <QString>
#include <QStringList>

namespace Tavrel::Shared::Models::Main {

// A server category. One with a non-empty `search` is dynamic: the server decides its archives, and archives cannot be
// added to it by hand. Identity is the id.
class Category
{
    Q_GADGET
    Q_PROPERTY(QString name MEMBER name)

public:
    // Ids of its archives (empty for a dynamic category).
    QStringList archives;
    QString id;
    QString name;
    bool pinned = false;
    // Null or empty for a static category.
    QString search;

    [[nodiscard]] bool isDynamic() const { return !search.isEmpty(); }
    [[nodiscard]] QString toString() const { return name; }

    friend bool operator==(const Category &a, const Category &b) { return a.id == b.id; }

    static const Json::Fields<Category> &jsonFields();
};

[[nodiscard]] inline size_t qHash(const Category &category, size_t seed = 0) noexcept
{
    return qHash(category.id, seed);
}

} // namespace Tavrel::Shared::Models::Main

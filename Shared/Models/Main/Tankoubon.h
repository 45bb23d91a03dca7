#pragma once

#include "Shared/Json/JsonFwd.h"
#include "Shared/Models/Main/ArchiveIdOnly.h"

#include <QHashFunctions>
#include <QList>
#include <QString>
#include <QStringList>

#include <optional>

namespace Tavrel::Shared::Models::Main {

// An ordered group of archives on the server. Identity is the id.
class Tankoubon
{
public:
    // Ids of its archives, in reading order.
    QStringList archives;
    QString id;
    QString name;
    // Only when the request asks for full data, which we never do.
    std::optional<QList<ArchiveIdOnly>> full_data;

    [[nodiscard]] QString toString() const { return name; }

    friend bool operator==(const Tankoubon &a, const Tankoubon &b) { return a.id == b.id; }

    static const Json::Fields<Tankoubon> &jsonFields();
};

[[nodiscard]] inline size_t qHash(const Tankoubon &tankoubon, size_t seed = 0) noexcept
{
    return qHash(tankoubon.id, seed);
}

} // namespace Tavrel::Shared::Models::Main

#pragma once

#include "Shared/Json/JsonFwd.h"

#include <QHashFunctions>
#include <QString>

namespace Tavrel::Shared::Models::Main {

// A reference to an archive by its id alone, as searches and a tankoubon's full data list them. Two references to the
// same id are equal.
class ArchiveIdOnly
{
public:
    QString arcid;

    friend bool operator==(const ArchiveIdOnly &a, const ArchiveIdOnly &b) { return a.arcid == b.arcid; }

    static const Json::Fields<ArchiveIdOnly> &jsonFields();
};

[[nodiscard]] inline size_t qHash(const ArchiveIdOnly &archive, size_t seed = 0) noexcept
{
    return qHash(archive.arcid, seed);
}

} // namespace Tavrel::Shared::Models::Main

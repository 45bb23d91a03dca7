#pragma once

#include "Shared/Json/JsonFwd.h"

#include <QHashFunctions>
#include <QString>

namespace Tavrel::Shared::Models::Main {

// A pair of archives, by id, that may be duplicates of each other; kept in a profile for the pairs the user marked as
// not duplicated. The order of the two does not matter: (a, b) equals (b, a) and hashes alike.
class ArchiveHit
{
public:
    QString left;
    QString right;

    friend bool operator==(const ArchiveHit &a, const ArchiveHit &b)
    {
        return (a.left == b.left && a.right == b.right) || (a.left == b.right && a.right == b.left);
    }

    static const Json::Fields<ArchiveHit> &jsonFields();
};

// The sum of both hashes, wrapping, so that both orders hash alike.
[[nodiscard]] inline size_t qHash(const ArchiveHit &hit, size_t seed = 0) noexcept
{
    return qHash(hit.left, seed) + qHash(hit.right, seed);
}

} // namespace Tavrel::Shared::Models::Main

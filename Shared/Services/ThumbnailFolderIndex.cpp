#include "Shared/Services/ThumbnailFolderIndex.h"

#include <QHashFunctions>
#include <QMutexLocker>

#include <utility>

namespace Tavrel::Shared::Services {

namespace {

// Fixed: a key must hash the same on every thread, and a collision seen once is seen again.
constexpr size_t keySeed = 0x5f3759df9e3779b9ULL;

static_assert(sizeof(size_t) == sizeof(quint64), "the index keeps 64-bit hashes");

} // namespace

quint64 ThumbnailFolderIndex::hashOf(const QString &key)
{
    return quint64(qHash(key, keySeed));
}

bool ThumbnailFolderIndex::mayHold(const QString &key) const
{
    const quint64 hash = hashOf(key);
    const QMutexLocker locked(&m_mutex);
    return !m_known || m_hashes.contains(hash);
}

bool ThumbnailFolderIndex::isKnown() const
{
    const QMutexLocker locked(&m_mutex);
    return m_known;
}

void ThumbnailFolderIndex::listed(const QStringList &keys)
{
    // Hashed before taking the lock: a large folder must not hold up the readers.
    QSet<quint64> hashes;
    hashes.reserve(keys.size());
    for (const QString &key : keys)
        hashes.insert(hashOf(key));
    const QMutexLocker locked(&m_mutex);
    if (m_hashes.isEmpty())
        m_hashes = std::move(hashes);
    else
        m_hashes.unite(hashes);
    m_known = true;
}

void ThumbnailFolderIndex::add(const QString &key)
{
    const quint64 hash = hashOf(key);
    const QMutexLocker locked(&m_mutex);
    m_hashes.insert(hash);
}

void ThumbnailFolderIndex::emptied()
{
    const QMutexLocker locked(&m_mutex);
    m_hashes = {};
    m_known = true;
}

void ThumbnailFolderIndex::forget()
{
    const QMutexLocker locked(&m_mutex);
    m_hashes = {};
    m_known = false;
}

} // namespace Tavrel::Shared::Services

#pragma once

#include <QHash>
#include <QList>
#include <QtGlobal>

#include <chrono>
#include <functional>
#include <list>
#include <mutex>
#include <optional>
#include <utility>

namespace Tavrel::Shared::Extensions {

// An in-memory map that forgets its least recently used entries. Three limits bound it:
// - a capacity in entries: adding to a full cache first drops the entries that have expired and, when that
//   frees nothing, the `evictionCount` least recently used ones at once (so a full cache does not pay for an
//   eviction on every insert);
// - a memory limit, each entry counting as `sizeOf` says: single least recently used entries are dropped until
//   the new one fits, and an entry larger than the whole limit is not stored at all;
// - an expiry per entry, after which it is gone as if never stored.
// Reading an entry makes it the most recently used. Thread-safe; values are returned as copies (QByteArray and
// the like share their data).
template<typename Key, typename Value>
class LruCache
{
public:
    using Clock = std::chrono::steady_clock;

    struct Options
    {
        qsizetype capacity = 1000;
        qsizetype evictionCount = 1;
        // Zero for none; needs sizeOf.
        qint64 memoryLimit = 0;
        std::function<qint64(const Value &)> sizeOf;
        // How long an entry lives unless insert() says otherwise; none for no expiry.
        std::optional<Clock::duration> timeToLive;
        // Tests pass a clock of their own.
        std::function<Clock::time_point()> clock;
    };

    explicit LruCache(Options options) : m_options(std::move(options))
    {
        if (m_options.capacity < 1)
            m_options.capacity = 1;
        m_options.evictionCount = qBound<qsizetype>(1, m_options.evictionCount, m_options.capacity);
        if (!m_options.clock)
            m_options.clock = [] { return Clock::now(); };
        if (!m_options.sizeOf)
            m_options.memoryLimit = 0;
        m_index.reserve(m_options.capacity);
    }

    LruCache(const LruCache &) = delete;
    LruCache &operator=(const LruCache &) = delete;

    // The value, made the most recently used; none when absent or expired (an expired entry is dropped).
    [[nodiscard]] std::optional<Value> get(const Key &key)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_index.constFind(key);
        if (found == m_index.constEnd())
            return std::nullopt;
        const auto node = found.value();
        if (expired(*node, m_options.clock())) {
            erase(node);
            return std::nullopt;
        }
        m_entries.splice(m_entries.begin(), m_entries, node);
        return node->value;
    }

    // Whether a live entry is stored, without making it more recently used.
    [[nodiscard]] bool contains(const Key &key) const
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_index.constFind(key);
        return found != m_index.constEnd() && !expired(*found.value(), m_options.clock());
    }

    // Stores or replaces the entry, expiring after the cache's time to live. False when the value alone is
    // larger than the memory limit; an older entry under the key is then dropped too, so it is never served in
    // place of the newer value.
    bool insert(const Key &key, Value value) { return insert(key, std::move(value), m_options.timeToLive); }

    // The same with its own time to live (none: never expires).
    bool insert(const Key &key, Value value, std::optional<Clock::duration> timeToLive)
    {
        std::lock_guard lock(m_mutex);
        const Clock::time_point now = m_options.clock();
        if (const auto found = m_index.constFind(key); found != m_index.constEnd())
            erase(found.value());

        const qint64 size = m_options.memoryLimit > 0 ? m_options.sizeOf(value) : 0;
        if (m_options.memoryLimit > 0 && size > m_options.memoryLimit)
            return false;

        if (static_cast<qsizetype>(m_entries.size()) >= m_options.capacity) {
            dropExpired(now);
            if (static_cast<qsizetype>(m_entries.size()) >= m_options.capacity)
                dropLeastRecent(m_options.evictionCount);
        }
        while (m_options.memoryLimit > 0 && m_totalSize + size > m_options.memoryLimit && !m_entries.empty())
            dropLeastRecent(1);

        std::optional<Clock::time_point> expiry;
        if (timeToLive)
            expiry = now + *timeToLive;
        m_entries.push_front(Node{key, std::move(value), size, expiry});
        m_index.insert(key, m_entries.begin());
        m_totalSize += size;
        return true;
    }

    bool remove(const Key &key)
    {
        std::lock_guard lock(m_mutex);
        const auto found = m_index.constFind(key);
        if (found == m_index.constEnd())
            return false;
        erase(found.value());
        return true;
    }

    void clear()
    {
        std::lock_guard lock(m_mutex);
        m_entries.clear();
        m_index.clear();
        m_totalSize = 0;
    }

    // Entries held, expired ones included until something notices them.
    [[nodiscard]] qsizetype count() const
    {
        std::lock_guard lock(m_mutex);
        return static_cast<qsizetype>(m_entries.size());
    }

    // The sizes of the entries held, as sizeOf counts them; 0 without a memory limit.
    [[nodiscard]] qint64 totalSize() const
    {
        std::lock_guard lock(m_mutex);
        return m_totalSize;
    }

    // Entries dropped to make room (not by expiry, replacement or remove()) since the cache was made.
    [[nodiscard]] qint64 evictions() const
    {
        std::lock_guard lock(m_mutex);
        return m_evictions;
    }

    // The keys from the most to the least recently used.
    [[nodiscard]] QList<Key> keys() const
    {
        std::lock_guard lock(m_mutex);
        QList<Key> result;
        result.reserve(static_cast<qsizetype>(m_entries.size()));
        for (const Node &node : m_entries)
            result.append(node.key);
        return result;
    }

    [[nodiscard]] const Options &options() const { return m_options; }

private:
    struct Node
    {
        Key key;
        Value value;
        qint64 size = 0;
        std::optional<Clock::time_point> expiry;
    };
    using NodeList = std::list<Node>;

    static bool expired(const Node &node, Clock::time_point now) { return node.expiry && *node.expiry <= now; }

    void erase(typename NodeList::iterator node)
    {
        m_totalSize -= node->size;
        m_index.remove(node->key);
        m_entries.erase(node);
    }

    void dropExpired(Clock::time_point now)
    {
        for (auto node = m_entries.begin(); node != m_entries.end();) {
            const auto next = std::next(node);
            if (expired(*node, now))
                erase(node);
            node = next;
        }
    }

    void dropLeastRecent(qsizetype count)
    {
        for (qsizetype i = 0; i < count && !m_entries.empty(); ++i) {
            erase(std::prev(m_entries.end()));
            ++m_evictions;
        }
    }

    Options m_options;
    mutable std::mutex m_mutex;
    NodeList m_entries;
    QHash<Key, typename NodeList::iterator> m_index;
    qint64 m_totalSize = 0;
    qint64 m_evictions = 0;
};

} // namespace Tavrel::Shared::Extensions

#pragma once

#include "tools/FakeServer/FakeArchiveList.h"
#include "tools/FakeServer/FakeRecords.h"

#include <QMutex>

#include <functional>
#include <optional>
#include <utility>

namespace Tavrel::Tools {

// The library of the fake server: archives, categories, tankoubons and plug-ins, generated from a seed so that
// every run with the same seed and count sees the same library. Archive i of a seed does not depend on the count.
// Every member is safe to call from any thread; change callbacks run under the library's lock and must not call
// back into the library.
class FakeLibrary
{
public:
    struct Options
    {
        quint64 seed = 1;
        int archives = 40;
        int minPages = 6;
        int maxPages = 30;
        // A library the size real users keep: each tagged archive also gets about `tagsPerArchive` tags drawn
        // from a vocabulary of `tagVocabulary` generated names, a few of them common and most rare (0: none).
        int tagVocabulary = 0;
        int tagsPerArchive = 20;
        // The archives are made whenever they are read rather than held: the same library, in a fraction of
        // the memory and start-up time, at the cost of making them again for every search. Archives added or
        // removed later turn it into a held one.
        bool onDemand = false;
    };

    // A consistent copy of the whole library (cheap: the lists are shared until either side changes).
    struct Snapshot
    {
        FakeArchiveList archives;
        QList<FakeCategory> categories;
        QList<FakeTankoubon> tankoubons;
        QString bookmarkLink;
        quint64 revision = 0;
    };

    FakeLibrary();
    explicit FakeLibrary(Options options);
    FakeLibrary(const FakeLibrary &) = delete;
    FakeLibrary &operator=(const FakeLibrary &) = delete;

    // Throws the current content away and generates a new library.
    void regenerate(Options options);
    [[nodiscard]] Options options() const;
    [[nodiscard]] Snapshot snapshot() const;
    // Grows by one with every change; replies that are costly to build are cached by it.
    [[nodiscard]] quint64 revision() const;

    [[nodiscard]] QList<FakeArchive> archives() const;
    // How many archives carry each tag, sorted by tag; built once for each revision.
    [[nodiscard]] QList<std::pair<QString, int>> tagWeights() const;
    // The pages read over all archives; counted once for each revision.
    [[nodiscard]] qint64 pagesRead() const;
    [[nodiscard]] std::optional<FakeArchive> archive(const QString &id) const;
    bool updateArchive(const QString &id, const std::function<void(FakeArchive &)> &change);
    void updateAllArchives(const std::function<void(FakeArchive &)> &change);
    // Adds the archive, or replaces the one with the same id.
    void addArchive(const FakeArchive &archive);
    // Removes the archive from the library, its categories and its tankoubons.
    bool removeArchive(const QString &id);

    [[nodiscard]] QList<FakeCategory> categories() const;
    [[nodiscard]] std::optional<FakeCategory> category(const QString &id) const;
    // Gives the category a fresh id when it has none; returns the id.
    QString addCategory(FakeCategory category);
    bool updateCategory(const QString &id, const std::function<void(FakeCategory &)> &change);
    // Also clears the bookmark link when it named this category.
    bool removeCategory(const QString &id);
    [[nodiscard]] QString bookmarkLink() const;
    void setBookmarkLink(const QString &categoryId);

    [[nodiscard]] QList<FakeTankoubon> tankoubons() const;
    [[nodiscard]] std::optional<FakeTankoubon> tankoubon(const QString &id) const;
    QString addTankoubon(FakeTankoubon tankoubon);
    bool updateTankoubon(const QString &id, const std::function<void(FakeTankoubon &)> &change);
    bool removeTankoubon(const QString &id);

    [[nodiscard]] QList<FakePlugin> plugins() const;
    void setPlugins(const QList<FakePlugin> &plugins);

    // Tag `index` of the generated vocabulary: unique for every index, "namespace:word" for most.
    [[nodiscard]] static QString vocabularyTag(int index);

    // The id archive `index` gets from `seed`: the SHA-1 of a seeded text, as 40 lower-case hex digits.
    [[nodiscard]] static QString archiveIdFor(quint64 seed, int index);
    [[nodiscard]] static bool isArchiveId(const QString &id);
    [[nodiscard]] static bool isCategoryId(const QString &id);
    [[nodiscard]] static bool isTankoubonId(const QString &id);

private:
    void generateLocked();
    void reindexLocked();
    [[nodiscard]] QString freshIdLocked(const QString &prefix, qint64 base) const;
    // Categories and tankoubons are kept alike: a list searched by id. Each of these takes the lock itself.
    template <typename Record>
    [[nodiscard]] std::optional<Record> findRecord(const QList<Record> &records, const QString &id) const;
    template <typename Record>
    QString addRecord(QList<Record> &records, Record record, const QString &prefix, qint64 base);
    template <typename Record>
    bool updateRecord(QList<Record> &records, const QString &id, const std::function<void(Record &)> &change);
    // `removed` runs under the lock once the record is gone.
    template <typename Record>
    bool removeRecord(QList<Record> &records, const QString &id, const std::function<void()> &removed);

    mutable QMutex m_mutex;
    Options m_options;
    FakeArchiveList m_archives;
    QHash<QString, qsizetype> m_index;
    QList<FakeCategory> m_categories;
    QList<FakeTankoubon> m_tankoubons;
    QList<FakePlugin> m_plugins;
    QString m_bookmarkLink;
    quint64 m_revision = 0;
    mutable QList<std::pair<QString, int>> m_tagWeights;
    mutable quint64 m_tagWeightsRevision = 0;
    mutable qint64 m_pagesRead = 0;
    mutable quint64 m_pagesReadRevision = 0;
};

} // namespace Tavrel::Tools

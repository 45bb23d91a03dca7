#pragma once

#include "tools/FakeServer/FakeLibrary.h"

namespace Tavrel::Tools {

// The server's archive search over a library snapshot.
// The filter is a comma-separated list of terms that must all match. A term matches when the title or one of
// the tags contains it (without regard to case); "-term" must not match; "term$" must equal a whole tag (or
// the title); quotes around a term are dropped. A dynamic category adds its own search to the filter.
// With tankoubon grouping, a tankoubon replaces its archives by one ".tank" item when it or one of them matches.
class FakeSearch
{
public:
    struct Query
    {
        QString filter;
        QString category;
        int start = 0; // index of the first item; -1: every item
        QString sortBy = QStringLiteral("title"); // "title", "lastread" or a tag namespace
        bool descending = false;
        bool newOnly = false;
        bool untaggedOnly = false;
        bool hideCompleted = false;
        bool groupByTanks = true;

        friend bool operator==(const Query &, const Query &) = default;
    };

    struct Result
    {
        QList<FakeArchive> items; // the requested page
        int filtered = 0;         // items that match, over all pages
        int total = 0;            // items of the whole library (grouped like the results)
    };

    // Every item of a search (its start aside), kept small: the archives as their places in the snapshot, made
    // again when a page shows them, so that a library made on demand stays so.
    struct Found
    {
        FakeLibrary::Snapshot library;
        QList<qsizetype> places; // an archive's place in `library.archives`, or -1 - i for `tanks[i]`
        QList<FakeArchive> tanks;
        int filtered = 0;
        int total = 0;
    };

    [[nodiscard]] static Result run(const FakeLibrary::Snapshot &library, const Query &query, int perPage);
    [[nodiscard]] static Found find(const FakeLibrary::Snapshot &library, const Query &query);
    // The page from `start` (-1: every item).
    [[nodiscard]] static Result page(const Found &found, int start, int perPage);
    // Every matching item in result order, without paging.
    [[nodiscard]] static QList<FakeArchive> matching(const FakeLibrary::Snapshot &library, const Query &query);

    [[nodiscard]] static bool matchesFilter(const QString &title, const QString &tags, const QString &filter);
    // No tag apart from the date the server added it on.
    [[nodiscard]] static bool isUntagged(const FakeArchive &archive);
    // The search item that stands for a tankoubon: its archives' pages and sizes summed.
    [[nodiscard]] static FakeArchive tankItem(const FakeTankoubon &tank, const QList<FakeArchive> &members);
    // Case-insensitive, digit runs compared by value ("Vol. 2" before "Vol. 10").
    [[nodiscard]] static int naturalCompare(const QString &a, const QString &b);
};

} // namespace Tavrel::Tools

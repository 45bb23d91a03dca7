/*
 * Selects, groups, sorts and pages the archives of a library snapshot. matching() settles the
 * category, tests tankoubons and loose archives against the flags and the filter, and passes what
 * is left to sortItems(). find() turns that ordered list into compact places within the snapshot,
 * and page() turns a slice of the places back into full items, so one Found can serve several
 * pages without a new search. run() chains the two for a single request.
 */
#include "tools/FakeServer/FakeSearch.h"

#include <QHash>
#include <QSet>

#include <algorithm>

namespace Tavrel::Tools {

namespace {

QStringList splitTags(const QString &tags)
{
    QStringList out;
    const QStringList pieces = tags.split(QLatin1Char(','));
    for (const QString &piece : pieces) {
        const QString tag = piece.trimmed();
        if (!tag.isEmpty())
            out << tag;
    }
    return out;
}

bool termMatches(const QString &title, const QStringList &tags, QString term)
{
    bool exact = false;
    // The dollar sign goes first, so a quoted term followed by it becomes an exact test for the
    // text inside the quotes. A dollar sign inside the quotes stays part of the text.
    if (term.endsWith(QLatin1Char('$'))) {
        exact = true;
        term.chop(1);
    }
    // The size check keeps a lone quote, which both starts and ends the term, as text to search
    // for.
    if (term.size() >= 2 && term.startsWith(QLatin1Char('"')) && term.endsWith(QLatin1Char('"')))
        term = term.mid(1, term.size() - 2);
    // A term made of nothing but markers, such as "$", sets no condition and so matches.
    if (term.isEmpty())
        return true;
    if (exact) {
        if (title.compare(term, Qt::CaseInsensitive) == 0)
            return true;
        return std::any_of(tags.cbegin(), tags.cend(),
                           [&term](const QString &tag) { return tag.compare(term, Qt::CaseInsensitive) == 0; });
    }
    if (title.contains(term, Qt::CaseInsensitive))
        return true;
    return std::any_of(tags.cbegin(), tags.cend(),
                       [&term](const QString &tag) { return tag.contains(term, Qt::CaseInsensitive); });
}

// Returns what follows the first colon of the first tag in the namespace: "artist:B:C" with
// "artist" gives "B:C". An empty result means no such tag or a blank value, which sortItems()
// treats alike.
QString tagValue(const QString &tags, const QString &nameSpace)
{
    const QStringList all = splitTags(tags);
    for (const QString &tag : all) {
        const qsizetype colon = tag.indexOf(QLatin1Char(':'));
        if (colon > 0 && tag.left(colon).compare(nameSpace, Qt::CaseInsensitive) == 0)
            return tag.mid(colon + 1).trimmed();
    }
    return {};
}

bool passesFlags(const FakeArchive &item, const FakeSearch::Query &query)
{
    if (query.newOnly && !item.isNew)
        return false;
    if (query.untaggedOnly && !FakeSearch::isUntagged(item))
        return false;
    // Progress 20 of 20 pages counts as completed, 19 of 20 does not. Without the page count check
    // an item with no pages would be hidden, since 0 >= 0 holds.
    if (query.hideCompleted && item.pageCount > 0 && item.progress >= item.pageCount)
        return false;
    return true;
}

// A text whose plain order is the natural order: case folded, digit runs padded to one width.
QString naturalKey(const QString &text)
{
    QString key;
    key.reserve(text.size() + 16);
    qsizetype i = 0;
    while (i < text.size()) {
        if (text.at(i).isDigit()) {
            qsizetype end = i;
            while (end < text.size() && text.at(end).isDigit())
                ++end;
            // Leading zeros are skipped up to the last digit, so "007" and "7" give the same key
            // and "000" keeps one zero.
            qsizetype first = i;
            while (first + 1 < end && text.at(first) == QLatin1Char('0'))
                ++first;
            const qsizetype length = end - first;
            // Padding to 20 digits makes text order follow number order: "2" gets nineteen zeros
            // and sorts before "10" with eighteen. Runs of 20 or more significant digits go in
            // unpadded.
            if (length < 20)
                key += QString(20 - length, QLatin1Char('0'));
            key += QStringView(text).mid(first, length);
            i = end;
            continue;
        }
        key += text.at(i).toCaseFolded();
        ++i;
    }
    return key;
}

void sortItems(QList<FakeArchive> &items, const FakeSearch::Query &query)
{
    const QString sortBy = query.sortBy.trimmed().isEmpty() ? QStringLiteral("title") : query.sortBy.trimmed();
    const bool byTitle = sortBy.compare(QLatin1String("title"), Qt::CaseInsensitive) == 0;
    const bool byLastRead = sortBy.compare(QLatin1String("lastread"), Qt::CaseInsensitive) == 0;
    const bool descending = query.descending;

    // Keys are worked out once per item: comparing would otherwise split every tag list over and over.
    struct Keyed
    {
        QString tagValue;
        QString title;
        qsizetype index;
    };
    QList<Keyed> keyed;
    keyed.reserve(items.size());
    for (qsizetype i = 0; i < items.size(); ++i) {
        const QString value = byTitle || byLastRead ? QString() : tagValue(items.at(i).tags, sortBy);
        keyed.append({value.isEmpty() ? QString() : naturalKey(value), naturalKey(items.at(i).title), i});
    }

    // The comparator reads the items through their index, so `items` must stay untouched until the
    // sort is over.
    std::stable_sort(keyed.begin(), keyed.end(), [&](const Keyed &ka, const Keyed &kb) {
        const FakeArchive &a = items.at(ka.index);
        const FakeArchive &b = items.at(kb.index);
        int order = 0;
        if (byLastRead) {
            order = a.lastReadTime < b.lastReadTime ? -1 : (a.lastReadTime > b.lastReadTime ? 1 : 0);
        } else if (!byTitle) {
            // Items without the namespace go last, whatever the order.
            if (ka.tagValue.isEmpty() != kb.tagValue.isEmpty())
                return kb.tagValue.isEmpty();
            order = QString::compare(ka.tagValue, kb.tagValue);
        }
        if (order == 0)
            order = QString::compare(ka.title, kb.title);
        if (order == 0)
            order = QString::compare(a.id, b.id);
        // Descending reverses the tie-breakers too. Testing order > 0, rather than negating order
        // < 0, leaves equal items unordered in both directions, as std::stable_sort requires.
        return descending ? order > 0 : order < 0;
    });
    QList<FakeArchive> sorted;
    sorted.reserve(items.size());
    for (const Keyed &k : std::as_const(keyed))
        sorted.append(items.at(k.index));
    items = std::move(sorted);
}

// Where each archive is in the list, by id (ids alone are cheap to read from a list made on demand).
QHash<QString, qsizetype> placesById(const FakeArchiveList &archives)
{
    QHash<QString, qsizetype> places;
    places.reserve(archives.size());
    for (qsizetype i = 0; i < archives.size(); ++i)
        places.insert(archives.idAt(i), i);
    return places;
}

} // namespace

int FakeSearch::naturalCompare(const QString &a, const QString &b)
{
    qsizetype i = 0;
    qsizetype j = 0;
    while (i < a.size() && j < b.size()) {
        if (a.at(i).isDigit() && b.at(j).isDigit()) {
            qsizetype ei = i;
            qsizetype ej = j;
            while (ei < a.size() && a.at(ei).isDigit())
                ++ei;
            while (ej < b.size() && b.at(ej).isDigit())
                ++ej;
            QString na = a.mid(i, ei - i);
            QString nb = b.mid(j, ej - j);
            while (na.size() > 1 && na.startsWith(QLatin1Char('0')))
                na.remove(0, 1);
            while (nb.size() > 1 && nb.startsWith(QLatin1Char('0')))
                nb.remove(0, 1);
            // Without leading zeros the longer run is the larger number, so "10" beats "9" by
            // length alone. Staying with text avoids integer overflow on long runs.
            if (na.size() != nb.size())
                return na.size() < nb.size() ? -1 : 1;
            const int c = QString::compare(na, nb);
            if (c != 0)
                return c < 0 ? -1 : 1;
            // Equal numbers may differ in width, as "07" and "7" do, so each index jumps to the
            // end of its own run.
            i = ei;
            j = ej;
            continue;
        }
        const QChar ca = a.at(i).toCaseFolded();
        const QChar cb = b.at(j).toCaseFolded();
        if (ca != cb)
            return ca < cb ? -1 : 1;
        ++i;
        ++j;
    }
    if (i < a.size())
        return 1;
    if (j < b.size())
        return -1;
    return 0;
}

bool FakeSearch::matchesFilter(const QString &title, const QString &tags, const QString &filter)
{
    if (filter.trimmed().isEmpty())
        return true;
    const QStringList terms = filter.split(QLatin1Char(','));
    const QStringList tagList = splitTags(tags);
    for (QString term : terms) {
        term = term.trimmed();
        if (term.isEmpty())
            continue;
        bool negated = false;
        // A lone "-" is not a negation and is looked for as text.
        if (term.startsWith(QLatin1Char('-')) && term.size() > 1) {
            negated = true;
            term.remove(0, 1);
        }
        // Equality covers both ways to fail: a wanted term that is missing (false == false) and an
        // excluded term that is present (true == true).
        if (termMatches(title, tagList, term) == negated)
            return false;
    }
    return true;
}

// An archive without tags counts as untagged too, because std::all_of is true for an empty list.
// The prefix test is case-sensitive.
bool FakeSearch::isUntagged(const FakeArchive &archive)
{
    const QStringList tags = splitTags(archive.tags);
    return std::all_of(tags.cbegin(), tags.cend(),
                       [](const QString &tag) { return tag.startsWith(QLatin1String("date_added:")); });
}

// Name, tags, summary and progress come from the tankoubon itself. One new member makes the item
// new, and the latest read time among the tankoubon and its members wins. The item carries the
// tankoubon's id, by which find() tells it from an archive.
FakeArchive FakeSearch::tankItem(const FakeTankoubon &tank, const QList<FakeArchive> &members)
{
    FakeArchive item;
    item.id = tank.id;
    item.title = tank.name;
    item.tags = tank.tags;
    item.summary = tank.summary;
    item.extension = QStringLiteral(".tank");
    item.filename = tank.name;
    item.progress = tank.progress;
    item.lastReadTime = tank.lastReadTime;
    for (const FakeArchive &member : members) {
        item.pageCount += member.pageCount;
        item.size += member.size;
        item.isNew = item.isNew || member.isNew;
        item.lastReadTime = std::max(item.lastReadTime, member.lastReadTime);
    }
    return item;
}

QList<FakeArchive> FakeSearch::matching(const FakeLibrary::Snapshot &library, const Query &query)
{
    QString filter = query.filter;
    std::optional<FakeCategory> category;
    if (!query.category.isEmpty()) {
        for (const FakeCategory &candidate : library.categories) {
            if (candidate.id == query.category)
                category = candidate;
        }
        // An unknown category matches nothing.
        if (!category)
            return {};
        // The comma makes both searches a condition. If the query's own filter is empty, the text
        // starts with a comma and matchesFilter() skips the blank first term.
        if (!category->search.isEmpty())
            filter += QLatin1Char(',') + category->search;
    }
    const QSet<QString> inCategory = category && category->search.isEmpty()
        ? QSet<QString>(category->archives.cbegin(), category->archives.cend())
        : QSet<QString>();
    // An empty `inCategory` is ambiguous, hence this flag: a static category without archives must
    // match nothing, while the absence of one must not restrict the search.
    const bool staticCategory = category && category->search.isEmpty();

    QHash<QString, const FakeTankoubon *> tankOf;
    if (query.groupByTanks) {
        for (const FakeTankoubon &tank : library.tankoubons) {
            for (const QString &id : tank.archives)
                tankOf.insert(id, &tank);
        }
    }

    QList<FakeArchive> items;
    QSet<QString> tanksTaken;
    const QHash<QString, qsizetype> byId = placesById(library.archives);

    const auto archivePasses = [&](const FakeArchive &archive) {
        if (staticCategory && !inCategory.contains(archive.id))
            return false;
        return passesFlags(archive, query) && matchesFilter(archive.title, archive.tags, filter);
    };

    if (query.groupByTanks) {
        for (const FakeTankoubon &tank : library.tankoubons) {
            QList<FakeArchive> members;
            bool anyMember = false;
            for (const QString &id : tank.archives) {
                const auto it = byId.constFind(id);
                if (it == byId.cend())
                    continue;
                const FakeArchive &member = library.archives.at(*it);
                members << member;
                // The loop gathers the remaining members for the sums in tankItem(), but once one
                // has passed, the others are no longer tested.
                anyMember = anyMember || archivePasses(member);
            }
            if (members.isEmpty())
                continue;
            const FakeArchive item = tankItem(tank, members);
            const bool itself = (!staticCategory || inCategory.contains(tank.id)) && passesFlags(item, query)
                && matchesFilter(item.title, item.tags, filter);
            if (anyMember || itself)
                items << item;
            // Marked even when the tankoubon did not match: in that case no member passed either,
            // so skipping them below loses nothing.
            tanksTaken.insert(tank.id);
        }
    }
    for (const FakeArchive &archive : library.archives) {
        if (tankOf.contains(archive.id) && tanksTaken.contains(tankOf.value(archive.id)->id))
            continue;
        if (archivePasses(archive))
            items << archive;
    }
    sortItems(items, query);
    return items;
}

FakeSearch::Result FakeSearch::run(const FakeLibrary::Snapshot &library, const Query &query, int perPage)
{
    return page(find(library, query), query.start, perPage);
}

// The snapshot is copied into the result because the places have meaning only against that archive
// list. query.start plays no part here; run() hands it to page().
FakeSearch::Found FakeSearch::find(const FakeLibrary::Snapshot &library, const Query &query)
{
    Found found;
    found.library = library;
    const QList<FakeArchive> all = matching(library, query);
    found.filtered = int(all.size());

    const QHash<QString, qsizetype> places = placesById(library.archives);
    found.places.reserve(all.size());
    for (const FakeArchive &item : all) {
        // An id that belongs to no archive marks a tankoubon item, so the two kinds of ids must
        // not overlap.
        const auto place = places.constFind(item.id);
        if (place != places.cend()) {
            found.places.append(*place);
        } else {
            // The place is worked out before the append: the first tankoubon gets -1 for tanks[0],
            // the second -2 for tanks[1]. Place 0 stays free for the first archive.
            found.places.append(-1 - found.tanks.size());
            found.tanks.append(item);
        }
    }

    // The grouped library: archives outside tankoubons, plus one item per tankoubon that has archives.
    if (query.groupByTanks) {
        // The set counts an archive that sits in two tankoubons once. Ten archives, with two
        // tankoubons holding three and two different ones, give 10 - 5 + 2 = 7.
        QSet<QString> grouped;
        int tanks = 0;
        for (const FakeTankoubon &tank : library.tankoubons) {
            bool any = false;
            for (const QString &id : tank.archives) {
                if (places.contains(id)) {
                    grouped.insert(id);
                    any = true;
                }
            }
            tanks += any ? 1 : 0;
        }
        found.total = int(library.archives.size() - grouped.size()) + tanks;
    } else {
        found.total = int(library.archives.size());
    }
    return found;
}

FakeSearch::Result FakeSearch::page(const Found &found, int start, int perPage)
{
    Result result;
    result.filtered = found.filtered;
    result.total = found.total;
    // A start past the end is clamped and gives an empty page. Of 250 places, start 200 with 100
    // per page gives the last 50, since mid() stops at the end.
    const qsizetype first = start < 0 ? 0 : std::min<qsizetype>(start, found.places.size());
    const qsizetype count = start < 0 ? found.places.size() - first : std::max(1, perPage);
    const QList<qsizetype> shown = found.places.mid(first, count);
    result.items.reserve(shown.size());
    // Undoes the encoding of find(): place -2 leads to tanks[-1 - (-2)], which is tanks[1].
    for (const qsizetype place : shown)
        result.items.append(place >= 0 ? found.library.archives.at(place) : found.tanks.at(-1 - place));
    return result;
}

} // namespace Tavrel::Tools

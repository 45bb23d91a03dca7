/*
 * Generates a repeatable library of archives, categories, tankoubons and plugins from a seed, then
 * serves and edits it under one mutex. Each archive is a function of seed, index and options
 * alone, so it can be built up front or on demand with the same result. m_index maps archive ids
 * to positions in m_archives and has to be kept in step with it. Successful edits raise
 * m_revision, on which the cached page and tag totals depend. Methods whose names end in "Locked"
 * expect the caller to hold m_mutex already.
 */
#include "tools/FakeServer/FakeLibrary.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QMutexLocker>
#include <QRandomGenerator>
#include <QRegularExpression>

#include <algorithm>
#include <utility>

namespace Tavrel::Tools {

namespace {

// Salts keep the streams of archives, categories and tankoubons apart, so that one never shifts another.
constexpr quint32 ArchiveSalt = 0x41524331;
// Categories and tankoubons both seed with index 0, so only the salt separates their streams.
constexpr quint32 CategorySalt = 0x43415431;
constexpr quint32 TankSalt = 0x54414e4b;
// These two are used with the same seed and index as ArchiveSalt; an equal value would replay the
// archive's own draws.
constexpr quint32 JapaneseSalt = 0x4a504e31;
constexpr quint32 VocabularySalt = 0x564f4331;

// The same seed, index and salt give the same stream on every run. Both halves of the seed take
// part, so seeds that differ only in their upper 32 bits still give different libraries.
QRandomGenerator seededGenerator(quint64 seed, quint32 index, quint32 salt)
{
    const quint32 parts[] = {quint32(seed), quint32(seed >> 32), index, salt};
    return QRandomGenerator(parts, 4);
}

// Takes one draw whatever the length of the list, so a longer word list changes what is picked but
// not the draws that follow. The list must not be empty. The reference points into the list, which
// works here because the word lists are static.
template<typename T>
const T &pick(QRandomGenerator &rng, const QList<T> &items)
{
    return items.at(rng.bounded(int(items.size())));
}

// bounded(100) gives 0 to 99, so 0 percent never succeeds and 100 always does. One draw is used
// either way.
bool chance(QRandomGenerator &rng, int percent)
{
    return rng.bounded(100) < percent;
}

// With the 16 nouns this makes 256 plain titles, so titles repeat in a large library; only the id
// tells archives apart.
const QList<QString> &adjectives()
{
    static const QList<QString> words = {
        QStringLiteral("Silent"),   QStringLiteral("Crimson"), QStringLiteral("Lost"),     QStringLiteral("Hidden"),
        QStringLiteral("Electric"), QStringLiteral("Paper"),   QStringLiteral("Winter"),   QStringLiteral("Golden"),
        QStringLiteral("Broken"),   QStringLiteral("Distant"), QStringLiteral("Quiet"),    QStringLiteral("Wandering"),
        QStringLiteral("Midnight"), QStringLiteral("Velvet"),  QStringLiteral("Iron"),     QStringLiteral("Hollow"),
    };
    return words;
}

// Also supplies, in lower case, the "series:" tags of the tankoubons.
const QList<QString> &nouns()
{
    static const QList<QString> words = {
        QStringLiteral("Garden"),  QStringLiteral("Orbit"),    QStringLiteral("Lantern"), QStringLiteral("Harbor"),
        QStringLiteral("Signal"),  QStringLiteral("Empire"),   QStringLiteral("Archive"), QStringLiteral("Festival"),
        QStringLiteral("Library"), QStringLiteral("Machine"),  QStringLiteral("Voyage"),  QStringLiteral("Canvas"),
        QStringLiteral("Forest"),  QStringLiteral("Station"),  QStringLiteral("Mirror"),  QStringLiteral("Tide"),
    };
    return words;
}

const QList<QString> &japaneseTitles()
{
    static const QList<QString> words = {
        QStringLiteral("月の庭"),       QStringLiteral("夜明けの街"),   QStringLiteral("星屑ノート"),
        QStringLiteral("ひだまり日和"), QStringLiteral("青い鳥の歌"),   QStringLiteral("雨音カフェ"),
    };
    return words;
}

const QList<QString> &japaneseTags()
{
    static const QList<QString> words = {
        QStringLiteral("日常"),     QStringLiteral("恋愛"),   QStringLiteral("学園"),     QStringLiteral("ファンタジー"),
        QStringLiteral("フルカラー"), QStringLiteral("短編集"), QStringLiteral("百合"),     QStringLiteral("コメディ"),
    };
    return words;
}

const QList<QString> &japaneseArtists()
{
    static const QList<QString> words = {QStringLiteral("佐藤あきら"), QStringLiteral("田中めい"),
                                         QStringLiteral("小林りん"), QStringLiteral("渡辺そら")};
    return words;
}

// Titles with the characters that the server HTML-escapes in its messages and that file names dislike.
const QList<QString> &awkwardTitles()
{
    static const QList<QString> words = {
        QStringLiteral("Tom & Jerry's \"Big\" Day"), QStringLiteral("<Untitled> #2"),
        QStringLiteral("50% Off: A/B Testing"),      QStringLiteral("Café Crème, Vol. 1"),
    };
    return words;
}

// The first entry has a second use: generateLocked() builds the "By ..." category and its search
// from it, so it should remain a name that archives can draw.
const QList<QString> &artists()
{
    static const QList<QString> words = {
        QStringLiteral("akira sato"), QStringLiteral("mei tanaka"),    QStringLiteral("jun ito"),
        QStringLiteral("rin kobayashi"), QStringLiteral("sora watanabe"), QStringLiteral("haru yamamoto"),
        QStringLiteral("kei nakamura"),  QStringLiteral("yuki suzuki"),
    };
    return words;
}

const QList<QString> &parodies()
{
    static const QList<QString> words = {QStringLiteral("original"), QStringLiteral("space opera"),
                                         QStringLiteral("detective story"), QStringLiteral("fairy tale")};
    return words;
}

const QList<QString> &groups()
{
    static const QList<QString> words = {QStringLiteral("studio lumen"), QStringLiteral("circle kite"),
                                         QStringLiteral("team ember"), QStringLiteral("nightowl press")};
    return words;
}

const QList<QString> &plainTags()
{
    static const QList<QString> words = {
        QStringLiteral("full color"), QStringLiteral("english"),   QStringLiteral("translated"),
        QStringLiteral("oneshot"),    QStringLiteral("anthology"), QStringLiteral("sci-fi"),
        QStringLiteral("romance"),    QStringLiteral("comedy"),    QStringLiteral("slice of life"),
        QStringLiteral("action"),     QStringLiteral("monochrome"), QStringLiteral("webtoon"),
    };
    return words;
}

const QList<QString> &summaries()
{
    static const QList<QString> words = {
        QStringLiteral("A short story about a long journey."),
        QStringLiteral("Collected chapters, first published in a weekly magazine."),
        QStringLiteral("Two friends, one city and a summer that would not end.\nSecond line of the summary."),
        QStringLiteral("Contains <b>bold</b> claims & \"quoted\" words."),
    };
    return words;
}

// The tags of a Japanese library besides the archive's own: up front (what a card's tag line shows first) a
// rating, the one it had or a new one, then tags and an artist in Japanese; the language at the end. Drawn from
// a stream of their own, so that no other draw of the archive moves.
void addJapaneseTags(quint64 seed, int index, QStringList &tags)
{
    QRandomGenerator rng = seededGenerator(seed, quint32(index), JapaneseSalt);
    QStringList front;
    // An existing rating is moved rather than copied, so the archive ends up with exactly one, and
    // it comes first.
    const auto rated = std::find_if(tags.begin(), tags.end(),
                                    [](const QString &tag) { return tag.startsWith(QLatin1String("rating:")); });
    if (rated != tags.end()) {
        front << *rated;
        tags.erase(rated);
    } else {
        front << QStringLiteral("rating:") + QString(rng.bounded(1, 6), QChar(0x2B50));
    }
    // The count is 2 or 3, and the rating already fills one place in the list, hence "<=" below:
    // with a count of 2 the loop ends at three entries, the rating and two tags. Duplicates are
    // drawn again, which ends because the word list holds more than three different tags.
    const int count = rng.bounded(2, 4);
    while (front.size() <= count) {
        const QString tag = pick(rng, japaneseTags());
        if (!front.contains(tag))
            front << tag;
    }
    front << QStringLiteral("artist:") + pick(rng, japaneseArtists());
    // The earlier tags keep their order behind the Japanese ones. Vocabulary tags, if enabled, are
    // added later by the caller and so follow the language.
    tags = front + tags;
    tags << QStringLiteral("language:japanese");
}

// Drawn from a stream of their own, like the Japanese tags. The cube of an even draw makes the first tags of
// the vocabulary common and the long tail rare, as in a real library.
void addVocabularyTags(quint64 seed, int index, const FakeLibrary::Options &options, QStringList &tags)
{
    QRandomGenerator rng = seededGenerator(seed, quint32(index), VocabularySalt);
    // Varies by up to three around the option but never falls below one: 10 tags per archive gives
    // 7 to 13.
    const int wanted = std::max(1, options.tagsPerArchive + int(rng.bounded(7)) - 3);
    QSet<int> drawn;
    drawn.reserve(wanted);
    // Common tags are drawn repeatedly and the set drops the repeats, so the number of tries is
    // capped at four per wanted tag. With a small vocabulary the archive may therefore get fewer
    // tags than wanted, but the loop ends.
    for (int tries = 0; int(drawn.size()) < wanted && tries < wanted * 4; ++tries) {
        const double even = rng.generateDouble();
        // With a vocabulary of 1000, an even draw of 0.5 gives 0.125 * 1000 = 125, so half of the
        // draws land in the first eighth. The upper bound keeps the index inside the vocabulary,
        // which the caller has checked to be larger than zero.
        drawn.insert(std::min(options.tagVocabulary - 1, int(even * even * even * options.tagVocabulary)));
    }
    // QSet has no fixed order and can differ from run to run. Sorting makes the tag string depend
    // on the seed alone.
    QList<int> sorted(drawn.cbegin(), drawn.cend());
    std::sort(sorted.begin(), sorted.end());
    for (const int tag : std::as_const(sorted))
        tags << FakeLibrary::vocabularyTag(tag);
}

QString fileNameFor(const QString &title, const QString &extension)
{
    QString name = title;
    // Each character that matches becomes one underscore: "50% Off: A/B Testing" with "zip" gives
    // "50% Off_ A_B Testing.zip".
    static const QRegularExpression unsafe(QStringLiteral("[/\\\\:*?\"<>|]"));
    name.replace(unsafe, QStringLiteral("_"));
    return name + QLatin1Char('.') + extension;
}

FakeArchive generateArchive(quint64 seed, int index, const FakeLibrary::Options &options)
{
    // The order of the draws below is part of the result: adding, removing or moving one changes
    // everything this archive draws after it. New features that must leave existing libraries
    // alone need a stream of their own, as the Japanese and vocabulary tags have.
    QRandomGenerator rng = seededGenerator(seed, quint32(index), ArchiveSalt);
    FakeArchive archive;
    archive.id = FakeLibrary::archiveIdFor(seed, index);

    // Of 16 kinds, 0 gives an awkward title, 1 and 2 a Japanese one, and the other 13 an adjective
    // with a noun.
    const int titleKind = rng.bounded(16);
    const bool japanese = titleKind == 1 || titleKind == 2;
    if (titleKind == 0)
        archive.title = pick(rng, awkwardTitles());
    else if (japanese)
        archive.title = pick(rng, japaneseTitles()) + QStringLiteral(" 第%1巻").arg(rng.bounded(1, 10));
    else
        archive.title = pick(rng, adjectives()) + QLatin1Char(' ') + pick(rng, nouns());
    // Only the plain kinds can get a volume number, from 1 to 12; for the others the chance is not
    // even drawn.
    if (titleKind > 2 && chance(rng, 40))
        archive.title += QStringLiteral(" Vol. %1").arg(rng.bounded(1, 13));

    // Bad limits are repaired instead of refused: a minimum of 5 with a maximum of 3 gives exactly
    // 5 pages. At least one page is guaranteed, which the progress draw further down relies on.
    // The upper end of bounded() is exclusive, hence the + 1.
    const int minPages = std::max(1, options.minPages);
    const int maxPages = std::max(minPages, options.maxPages);
    archive.pageCount = int(rng.bounded(minPages, maxPages + 1));
    archive.extension = chance(rng, 60) ? QStringLiteral("zip") : QStringLiteral("cbz");
    archive.filename = fileNameFor(archive.title, archive.extension);
    archive.pageSeed = rng.generate64();
    // Stored pages of modest JPEGs: close enough to what a download brings.
    archive.size = qint64(archive.pageCount) * (90000 + rng.bounded(60000));

    // Drawn for untagged archives too, because lastReadTime is counted from it.
    const qint64 dateAdded = 1600000000 + qint64(rng.bounded(94608000));
    QStringList tags;
    // Two of the 14 kinds are sparse: 0 has no tags and 1 only the date. A Japanese title of
    // either kind gets no Japanese tags, as these are added in the last branch only.
    const int tagKind = rng.bounded(14);
    if (tagKind == 0) {
        // untagged: nothing at all
    } else if (tagKind == 1) {
        tags << QStringLiteral("date_added:%1").arg(dateAdded);
    } else {
        tags << QStringLiteral("artist:") + pick(rng, artists());
        if (chance(rng, 15))
            tags << QStringLiteral("artist:") + pick(rng, artists());
        if (chance(rng, 50))
            tags << QStringLiteral("group:") + pick(rng, groups());
        tags << QStringLiteral("parody:") + pick(rng, parodies());
        // One to four picks; a repeated pick is dropped, so there may be fewer tags than picks.
        const int plain = rng.bounded(1, 5);
        for (int i = 0; i < plain; ++i) {
            const QString tag = pick(rng, plainTags());
            if (!tags.contains(tag))
                tags << tag;
        }
        if (chance(rng, 45))
            tags << QStringLiteral("rating:") + QString(rng.bounded(1, 6), QChar(0x2B50));
        // The number follows from the index, so archive 7 gets 100007 and no two archives of a
        // library share a source.
        if (chance(rng, 50))
            tags << QStringLiteral("source:https://example.org/gallery/%1").arg(100000 + index);
        tags << QStringLiteral("date_added:%1").arg(dateAdded);
        if (japanese)
            addJapaneseTags(seed, index, tags);
        if (options.tagVocabulary > 0)
            addVocabularyTags(seed, index, options, tags);
    }
    // tagWeights() splits this string at commas, so no single tag may contain one.
    archive.tags = tags.join(QStringLiteral(", "));

    // 0 to 5 pick a text, 6 and 7 assign a string without text, and 8 and 9 leave the field as
    // FakeArchive initialises it.
    const int summaryKind = rng.bounded(10);
    if (summaryKind <= 5)
        archive.summary = pick(rng, summaries());
    else if (summaryKind <= 7)
        archive.summary = QString(QLatin1String(""));

    // A started archive has progress from 1 up to its last page and was read at least 3600 after
    // it was added. Only archives that were not started can be marked as new here.
    if (chance(rng, 40)) {
        archive.progress = int(rng.bounded(1, archive.pageCount + 1));
        archive.lastReadTime = dateAdded + 3600 + qint64(rng.bounded(31536000));
    } else {
        archive.isNew = chance(rng, 50);
    }

    if (archive.pageCount >= 4 && chance(rng, 25)) {
        int chapter = 1;
        // Chapters start every third of the archive, but at least 2 and at most 8 pages apart. 4
        // pages give a step of 2 and chapters at 1 and 3; 20 pages give a step of 6 and chapters
        // at 1, 7, 13 and 19.
        const int step = std::clamp(archive.pageCount / 3, 2, 8);
        for (int page = 1; page <= archive.pageCount; page += step)
            archive.toc.append({QStringLiteral("Chapter %1").arg(chapter++), page});
    }
    archive.thumbnailReady = !chance(rng, 15);
    return archive;
}

// Keeps the last ten digits and pads with zeros, so 42 becomes "0000000042". isCategoryId() and
// isTankoubonId() demand exactly this width.
QString digits10(qint64 value)
{
    return QStringLiteral("%1").arg(value % 10000000000LL, 10, 10, QLatin1Char('0'));
}

} // namespace

FakeLibrary::FakeLibrary()
    : FakeLibrary(Options{})
{
}

FakeLibrary::FakeLibrary(Options options)
    : m_options(options)
{
    QMutexLocker lock(&m_mutex);
    generateLocked();
}

// Discards every edit made since the last generation, plugins included. The revision goes on
// rising rather than restarting, so a caller that compares revisions notices the change.
void FakeLibrary::regenerate(Options options)
{
    QMutexLocker lock(&m_mutex);
    m_options = options;
    generateLocked();
}

FakeLibrary::Options FakeLibrary::options() const
{
    QMutexLocker lock(&m_mutex);
    return m_options;
}

// The order of the steps matters: categories need the archive list, and tankoubons need the index
// as well to find the title of their first member. The caller holds m_mutex.
void FakeLibrary::generateLocked()
{
    const quint64 seed = m_options.seed;
    const int count = std::max(0, m_options.archives);
    // Both branches use the same generator and give the same archives. The lambdas capture copies
    // of the seed and options instead of "this", so they do not read m_options, which is guarded
    // by the mutex. The second one yields an id without building the archive.
    if (m_options.onDemand) {
        m_archives = FakeArchiveList(
            count, [seed, options = m_options](int index) { return generateArchive(seed, index, options); },
            [seed](int index) { return archiveIdFor(seed, index); });
    } else {
        QList<FakeArchive> archives;
        archives.reserve(count);
        for (int i = 0; i < count; ++i)
            archives.append(generateArchive(seed, i, m_options));
        m_archives = FakeArchiveList(std::move(archives));
    }
    reindexLocked();

    // Categories: a few static ones with a share of the archives, two dynamic ones, one pinned.
    m_categories.clear();
    QRandomGenerator rng = seededGenerator(seed, 0, CategorySalt);
    const QList<QString> staticNames = {QStringLiteral("Favourites"), QStringLiteral("Reading list"),
                                        QStringLiteral("Completed"), QStringLiteral("Lend to Sam")};
    // Fixed stamps rather than the clock keep the ids equal between runs: SET_1700000000,
    // SET_1700000037 and so on, up to SET_1700000185 for the sixth category.
    qint64 categoryStamp = 1700000000;
    for (const QString &name : staticNames) {
        FakeCategory category;
        category.id = QStringLiteral("SET_") + digits10(categoryStamp);
        categoryStamp += 37;
        category.name = name;
        // Each category draws once for every archive, so an archive can be in several categories
        // or in none.
        for (qsizetype i = 0; i < m_archives.size(); ++i) {
            if (chance(rng, 12))
                category.archives << m_archives.idAt(i);
        }
        m_categories.append(category);
    }
    // Pins "Reading list", the second of the static names; the position has to follow if that list
    // is reordered.
    m_categories[1].pinned = true;
    FakeCategory fiveStars;
    fiveStars.id = QStringLiteral("SET_") + digits10(categoryStamp);
    categoryStamp += 37;
    fiveStars.name = QStringLiteral("Five stars");
    // A dynamic category has a search and no archive list. This one is spelled with the same star
    // character as the rating tags of the archives, or it would match nothing.
    fiveStars.search = QStringLiteral("rating:") + QString(5, QChar(0x2B50));
    m_categories.append(fiveStars);
    FakeCategory byArtist;
    byArtist.id = QStringLiteral("SET_") + digits10(categoryStamp);
    byArtist.name = QStringLiteral("By ") + artists().first();
    byArtist.search = QStringLiteral("artist:") + artists().first();
    byArtist.pinned = true;
    m_categories.append(byArtist);
    // Points at "Favourites", the first static category.
    m_bookmarkLink = m_categories.first().id;

    // Tankoubons: runs of archives that no other tankoubon holds.
    m_tankoubons.clear();
    QRandomGenerator tankRng = seededGenerator(seed, 0, TankSalt);
    // Below 6 archives there are no tankoubons, from 6 to 39 there is one, and 100 archives give
    // 5.
    const int tankCount = count >= 6 ? std::max(1, count / 20) : 0;
    QList<int> order;
    for (int i = 0; i < count; ++i)
        order << i;
    // std::shuffle is repeatable for a seed within one standard library, but the standard does not
    // fix its result, so another implementation may group the archives differently.
    std::shuffle(order.begin(), order.end(), tankRng);
    // "next" only moves forward through the shuffled positions, so no archive is taken twice. The
    // loop stops when fewer than two are left, as each tankoubon gets 2 to 4 members.
    qsizetype next = 0;
    for (int t = 0; t < tankCount && next + 2 <= order.size(); ++t) {
        FakeTankoubon tank;
        tank.id = QStringLiteral("TANK_") + digits10(1710000000 + qint64(t) * 101);
        const int members = std::min(int(tankRng.bounded(2, 5)), int(order.size() - next));
        for (int m = 0; m < members; ++m)
            tank.archives << m_archives.idAt(order.at(next++));
        tank.name = m_archives.at(m_index.value(tank.archives.first())).title + QStringLiteral(" Collection");
        tank.summary = chance(tankRng, 50) ? QStringLiteral("Every volume in one place.") : QString();
        tank.tags = chance(tankRng, 50) ? QStringLiteral("series:") + pick(tankRng, nouns()).toLower() : QString();
        m_tankoubons.append(tank);
    }

    // The plugins do not depend on the seed or the options. There are three metadata plugins, one
    // of which carries a failure message, and one each for download, login and script.
    m_plugins.clear();
    FakePlugin tagger;
    tagger.name = QStringLiteral("Fake Tagger");
    tagger.nameSpace = QStringLiteral("faketagger");
    tagger.type = QStringLiteral("metadata");
    tagger.author = QStringLiteral("Tavrel");
    tagger.description = QStringLiteral("Proposes tags from the archive's title.<br/>Never leaves this machine.");
    tagger.version = QStringLiteral("1.2");
    tagger.oneshotArg = QStringLiteral("Gallery URL<br/>(optional)");
    tagger.parameters = {{QStringLiteral("lang"), QStringLiteral("Preferred language"), QStringLiteral("string"),
                          QStringLiteral("en")},
                         {QStringLiteral("savetitle"), QStringLiteral("Save the title too"), QStringLiteral("bool"),
                          QStringLiteral("1")}};
    tagger.proposedTags = QStringLiteral("artist:fake artist, plugin tag");
    tagger.proposedTitle = QStringLiteral("Retitled by the tagger");
    m_plugins.append(tagger);
    FakePlugin copier;
    copier.name = QStringLiteral("Filename Parser");
    copier.nameSpace = QStringLiteral("fakefilename");
    copier.type = QStringLiteral("metadata");
    copier.author = QStringLiteral("Tavrel");
    copier.description = QStringLiteral("Reads tags out of the file name.");
    copier.version = QStringLiteral("0.3");
    copier.proposedTags = QStringLiteral("from filename");
    m_plugins.append(copier);
    FakePlugin broken;
    broken.name = QStringLiteral("Always Fails");
    broken.nameSpace = QStringLiteral("fakefail");
    broken.type = QStringLiteral("metadata");
    broken.author = QStringLiteral("Tavrel");
    broken.description = QStringLiteral("Fails every run, for error paths.");
    broken.version = QStringLiteral("0.1");
    broken.failure = QStringLiteral("The remote site said no & closed the door.");
    m_plugins.append(broken);
    FakePlugin downloader;
    downloader.name = QStringLiteral("Example Downloader");
    downloader.nameSpace = QStringLiteral("fakedownload");
    downloader.type = QStringLiteral("download");
    downloader.author = QStringLiteral("Tavrel");
    downloader.description = QStringLiteral("Downloads nothing.");
    downloader.version = QStringLiteral("1.0");
    // Matches the "source:" addresses that generateArchive() writes.
    downloader.urlRegex = QStringLiteral("https?://example\\.org/.*");
    m_plugins.append(downloader);
    FakePlugin login;
    login.name = QStringLiteral("Example Login");
    login.nameSpace = QStringLiteral("fakelogin");
    login.type = QStringLiteral("login");
    login.author = QStringLiteral("Tavrel");
    login.description = QStringLiteral("Logs in nowhere.");
    login.version = QStringLiteral("1.0");
    login.parameters = {{QStringLiteral("user"), QStringLiteral("User name"), QStringLiteral("string"), QString()}};
    m_plugins.append(login);
    FakePlugin script;
    script.name = QStringLiteral("Example Script");
    script.nameSpace = QStringLiteral("fakescript");
    script.type = QStringLiteral("script");
    script.author = QStringLiteral("Tavrel");
    script.description = QStringLiteral("Does nothing, slowly.");
    script.version = QStringLiteral("1.0");
    m_plugins.append(script);
    // Only download plugins name a login plugin, by its nameSpace, so the text here must equal the
    // one given to the login plugin above.
    for (FakePlugin &plugin : m_plugins)
        plugin.loginFrom = plugin.type == QLatin1String("download") ? QStringLiteral("fakelogin") : QString();

    // Raised once everything is in place, which makes the cached totals count as outdated.
    ++m_revision;
}

// Needed whenever positions shift; the caller holds m_mutex.
void FakeLibrary::reindexLocked()
{
    m_index.clear();
    m_index.reserve(m_archives.size());
    for (qsizetype i = 0; i < m_archives.size(); ++i)
        m_index.insert(m_archives.idAt(i), i);
}

// Starts from the clock, or from the base if the clock is behind it, and counts up until the id is
// free: a second category added within the same second gets the next number. Any prefix other than
// "SET_" is checked against the tankoubons.
QString FakeLibrary::freshIdLocked(const QString &prefix, qint64 base) const
{
    qint64 stamp = std::max(base, QDateTime::currentSecsSinceEpoch());
    auto taken = [this, &prefix](const QString &id) {
        if (prefix == QLatin1String("SET_"))
            return std::any_of(m_categories.cbegin(), m_categories.cend(), [&id](const auto &c) { return c.id == id; });
        return std::any_of(m_tankoubons.cbegin(), m_tankoubons.cend(), [&id](const auto &t) { return t.id == id; });
    };
    QString id = prefix + digits10(stamp);
    while (taken(id))
        id = prefix + digits10(++stamp);
    return id;
}

// Writes the index in base 16 with one syllable per digit, lowest digit first, so different
// indexes give different words. The namespace cycles through eight entries, the last of them
// empty: 0 gives "artist:ka", 7 gives plain "hi" and 17 gives "group:riri". The index must not be
// negative.
QString FakeLibrary::vocabularyTag(int index)
{
    static const QList<QString> spaces = {QStringLiteral("artist"),    QStringLiteral("group"),
                                          QStringLiteral("parody"),    QStringLiteral("character"),
                                          QStringLiteral("series"),    QStringLiteral("female"),
                                          QStringLiteral("male"),      QString()};
    static const char *const syllables[] = {"ka", "ri", "mo", "tsu", "ne", "sa", "yo", "hi",
                                            "ru", "mi", "to", "na",  "ze", "ku", "a",  "o"};
    QString word;
    int rest = index;
    // Runs at least once, so that index 0 gets a syllable too.
    do {
        word += QLatin1String(syllables[rest % 16]);
        rest /= 16;
    } while (rest > 0);
    const QString &space = spaces.at(index % spaces.size());
    return space.isEmpty() ? word : space + QLatin1Char(':') + word;
}

// Everything is taken under one lock, so the lists, the bookmark link and the revision belong
// together. Separate calls to the getters could straddle an edit. Plugins are not part of it.
FakeLibrary::Snapshot FakeLibrary::snapshot() const
{
    QMutexLocker lock(&m_mutex);
    return {m_archives, m_categories, m_tankoubons, m_bookmarkLink, m_revision};
}

quint64 FakeLibrary::revision() const
{
    QMutexLocker lock(&m_mutex);
    return m_revision;
}

QList<FakeArchive> FakeLibrary::archives() const
{
    QMutexLocker lock(&m_mutex);
    return m_archives.toList();
}

// Sums the progress of all archives once per revision and then answers from the cache. An edit
// that forgot to raise m_revision would leave the old sum in place.
qint64 FakeLibrary::pagesRead() const
{
    QMutexLocker lock(&m_mutex);
    if (m_pagesReadRevision != m_revision) {
        m_pagesRead = 0;
        for (const FakeArchive &archive : m_archives)
            m_pagesRead += archive.progress;
        m_pagesReadRevision = m_revision;
    }
    return m_pagesRead;
}

// Counts how often each tag occurs, cached by revision like pagesRead(). Pieces are trimmed
// because tags are joined with ", ", so "comedy, romance" counts "comedy" and "romance"; empty
// pieces are skipped.
QList<std::pair<QString, int>> FakeLibrary::tagWeights() const
{
    QMutexLocker lock(&m_mutex);
    if (m_tagWeightsRevision == m_revision)
        return m_tagWeights;
    QHash<QString, int> weights;
    for (const FakeArchive &archive : m_archives) {
        const QStringList pieces = archive.tags.split(QLatin1Char(','));
        for (const QString &piece : pieces) {
            const QString tag = piece.trimmed();
            if (!tag.isEmpty())
                ++weights[tag];
        }
    }
    m_tagWeights.clear();
    m_tagWeights.reserve(weights.size());
    for (auto it = weights.cbegin(); it != weights.cend(); ++it)
        m_tagWeights.append({it.key(), it.value()});
    // Each tag occurs once, so this sorts by tag alone; it replaces the arbitrary order of the
    // hash.
    std::sort(m_tagWeights.begin(), m_tagWeights.end());
    m_tagWeightsRevision = m_revision;
    return m_tagWeights;
}

std::optional<FakeArchive> FakeLibrary::archive(const QString &id) const
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_index.constFind(id);
    if (it == m_index.cend())
        return std::nullopt;
    return m_archives.at(*it);
}

// The callback runs with the mutex held, so calls from other threads wait until it returns. An
// unknown id returns false, without calling it or raising the revision.
bool FakeLibrary::updateArchive(const QString &id, const std::function<void(FakeArchive &)> &change)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_index.constFind(id);
    if (it == m_index.cend())
        return false;
    FakeArchive &archive = m_archives.change(*it);
    change(archive);
    // The id is the key of the index; a change callback may not move it.
    archive.id = id;
    ++m_revision;
    return true;
}

void FakeLibrary::updateAllArchives(const std::function<void(FakeArchive &)> &change)
{
    QMutexLocker lock(&m_mutex);
    for (qsizetype i = 0; i < m_archives.size(); ++i) {
        FakeArchive &archive = m_archives.change(i);
        // Copied first, because the callback may overwrite the field it comes from.
        const QString id = archive.id;
        change(archive);
        archive.id = id;
    }
    ++m_revision;
}

// An archive with a known id replaces the old one at its position; a new one goes to the end.
void FakeLibrary::addArchive(const FakeArchive &archive)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_index.constFind(archive.id);
    if (it != m_index.cend()) {
        m_archives.change(*it) = archive;
    } else {
        // The size before the append is the position the archive is about to get, so this has to
        // come first.
        m_index.insert(archive.id, m_archives.size());
        m_archives.append(archive);
    }
    ++m_revision;
}

bool FakeLibrary::removeArchive(const QString &id)
{
    QMutexLocker lock(&m_mutex);
    const auto it = m_index.constFind(id);
    if (it == m_index.cend())
        return false;
    // Later archives move up by one, so their index entries are wrong until the index is rebuilt.
    // The iterator is used before that, as rebuilding clears the hash it points into.
    m_archives.removeAt(*it);
    reindexLocked();
    // Drops the id from the lists that refer to it; a tankoubon stays even if this empties it.
    for (FakeCategory &category : m_categories)
        category.archives.removeAll(id);
    for (FakeTankoubon &tank : m_tankoubons)
        tank.archives.removeAll(id);
    ++m_revision;
    return true;
}

template <typename Record>
std::optional<Record> FakeLibrary::findRecord(const QList<Record> &records, const QString &id) const
{
    // The list arrives as a reference to a member, and its contents are first read here, under the
    // lock. The caller gets a copy of the record.
    QMutexLocker lock(&m_mutex);
    for (const Record &record : records) {
        if (record.id == id)
            return record;
    }
    return std::nullopt;
}

template <typename Record>
QString FakeLibrary::addRecord(QList<Record> &records, Record record, const QString &prefix, qint64 base)
{
    QMutexLocker lock(&m_mutex);
    // A record without an id gets a fresh one. A record with a known id replaces the old one but
    // moves to the end of the list, unlike in addArchive().
    if (record.id.isEmpty())
        record.id = freshIdLocked(prefix, base);
    records.removeIf([&record](const Record &r) { return r.id == record.id; });
    records.append(record);
    ++m_revision;
    return record.id;
}

template <typename Record>
bool FakeLibrary::updateRecord(QList<Record> &records, const QString &id,
                               const std::function<void(Record &)> &change)
{
    QMutexLocker lock(&m_mutex);
    for (Record &record : records) {
        if (record.id == id) {
            change(record);
            // Undoes any change of the id by the callback, so that it cannot collide with another
            // record.
            record.id = id;
            ++m_revision;
            return true;
        }
    }
    return false;
}

template <typename Record>
bool FakeLibrary::removeRecord(QList<Record> &records, const QString &id, const std::function<void()> &removed)
{
    QMutexLocker lock(&m_mutex);
    if (records.removeIf([&id](const Record &r) { return r.id == id; }) == 0)
        return false;
    // Runs under the same lock and before the revision rises, so the removal and its clean-up
    // appear as one change. It is skipped if nothing matched.
    removed();
    ++m_revision;
    return true;
}

QList<FakeCategory> FakeLibrary::categories() const
{
    QMutexLocker lock(&m_mutex);
    return m_categories;
}

std::optional<FakeCategory> FakeLibrary::category(const QString &id) const
{
    return findRecord(m_categories, id);
}

QString FakeLibrary::addCategory(FakeCategory category)
{
    return addRecord(m_categories, std::move(category), QStringLiteral("SET_"), 1700000000);
}

bool FakeLibrary::updateCategory(const QString &id, const std::function<void(FakeCategory &)> &change)
{
    return updateRecord(m_categories, id, change);
}

bool FakeLibrary::removeCategory(const QString &id)
{
    // The bookmark link must not outlive the category it names.
    return removeRecord(m_categories, id, [this, &id] {
        if (m_bookmarkLink == id)
            m_bookmarkLink.clear();
    });
}

QString FakeLibrary::bookmarkLink() const
{
    QMutexLocker lock(&m_mutex);
    return m_bookmarkLink;
}

void FakeLibrary::setBookmarkLink(const QString &categoryId)
{
    QMutexLocker lock(&m_mutex);
    m_bookmarkLink = categoryId;
    ++m_revision;
}

QList<FakeTankoubon> FakeLibrary::tankoubons() const
{
    QMutexLocker lock(&m_mutex);
    return m_tankoubons;
}

std::optional<FakeTankoubon> FakeLibrary::tankoubon(const QString &id) const
{
    return findRecord(m_tankoubons, id);
}

QString FakeLibrary::addTankoubon(FakeTankoubon tankoubon)
{
    return addRecord(m_tankoubons, std::move(tankoubon), QStringLiteral("TANK_"), 1710000000);
}

bool FakeLibrary::updateTankoubon(const QString &id, const std::function<void(FakeTankoubon &)> &change)
{
    return updateRecord(m_tankoubons, id, change);
}

bool FakeLibrary::removeTankoubon(const QString &id)
{
    // The archive lists of categories may name a tankoubon as well, so its id is dropped there.
    // The member archives themselves stay in the library.
    return removeRecord(m_tankoubons, id, [this, &id] {
        for (FakeCategory &category : m_categories)
            category.archives.removeAll(id);
    });
}

QList<FakePlugin> FakeLibrary::plugins() const
{
    QMutexLocker lock(&m_mutex);
    return m_plugins;
}

void FakeLibrary::setPlugins(const QList<FakePlugin> &plugins)
{
    QMutexLocker lock(&m_mutex);
    m_plugins = plugins;
    ++m_revision;
}

// The SHA-1 of a fixed text, the seed and the index, as 40 lower-case hex digits, the form
// isArchiveId() accepts. Other options play no part, so a library of the same seed with more
// archives keeps the ids of the first ones.
QString FakeLibrary::archiveIdFor(quint64 seed, int index)
{
    const QByteArray text = QByteArrayLiteral("tavrel-fake-archive:") + QByteArray::number(seed) + ':'
        + QByteArray::number(index);
    return QString::fromLatin1(QCryptographicHash::hash(text, QCryptographicHash::Sha1).toHex());
}

// Checks the form only, as do the two below; whether the library holds such an id is for the
// lookups to tell.
bool FakeLibrary::isArchiveId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^[0-9a-fA-F]{40}$"));
    return pattern.match(id).hasMatch();
}

bool FakeLibrary::isCategoryId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^SET_\\d{10}$"));
    return pattern.match(id).hasMatch();
}

bool FakeLibrary::isTankoubonId(const QString &id)
{
    static const QRegularExpression pattern(QStringLiteral("^TANK_\\d{10}$"));
    return pattern.match(id).hasMatch();
}

} // namespace Tavrel::Tools

#include "Ui/Services/CrashReportStore.h"
#include "tests/Support/TestEnvironment.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <vector>

namespace Tavrel::Testing {
namespace {

using Ui::Services::CrashReportStore;

constexpr qint64 kib = 1024;
constexpr qint64 mib = 1024 * kib;

QString folder()
{
    return QDir(testHome()).filePath(QStringLiteral(".local/share/Tavrel/CrashReports"));
}

// A report as the store names it: the time it was written, then an id.
struct Report
{
    qint64 secondsAgo = 60;
    qint64 bytes = 2 * kib;
    bool timeInName = true;
};

QString put(const QDateTime &now, int index, const Report &report)
{
    const QDateTime written = now.addSecs(-report.secondsAgo);
    const QString id = QStringLiteral("%1").arg(index, 4, 10, QLatin1Char('0'));
    const QString name = report.timeInName
        ? written.toString(QStringLiteral("yyyyMMddHHmmsszzz")) + QLatin1Char('-') + id + QStringLiteral(".envelope")
        : QStringLiteral("copied-") + id + QStringLiteral(".envelope");
    QFile file(QDir(folder()).filePath(name));
    EXPECT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(QByteArray(report.bytes, 'x'));
    // Written out first, or closing the file would set its time again.
    file.flush();
    EXPECT_TRUE(file.setFileTime(written, QFileDevice::FileModificationTime));
    return QFileInfo(file).fileName();
}

TEST(CrashReportStoreTest, TheOldestReportsGiveWayToTheCountTheSizeAndTheAgeLimits)
{
    constexpr qint64 day = 24 * 3600;
    struct Case
    {
        const char *name;
        std::vector<Report> reports; // oldest first
        std::vector<int> kept;       // indices into reports
    };
    std::vector<int> firstFifty;
    std::vector<int> newestFifty;
    for (int i = 0; i < 50; ++i) {
        firstFifty.push_back(i);
        newestFifty.push_back(i + 5);
    }
    std::vector<Report> fiftyFive;
    for (int i = 0; i < 55; ++i)
        fiftyFive.push_back({3600 - i * 10, 2 * kib, true});

    const Case cases[] = {
        {"fifty-five small ones: the newest fifty stay", fiftyFive, newestFifty},
        {"fifty stay as they are", std::vector<Report>(fiftyFive.begin() + 5, fiftyFive.end()), firstFifty},
        {"more than 5 MiB: the oldest go until it fits",
         {{400, 3 * mib / 2}, {300, 3 * mib / 2}, {200, 3 * mib / 2}, {100, 3 * mib / 2}}, {1, 2, 3}},
        {"exactly 5 MiB stays", {{200, 2 * mib}, {100, 3 * mib}}, {0, 1}},
        {"one report above the size limit goes too", {{100, 6 * mib}}, {}},
        {"older than 30 days goes, younger stays",
         {{31 * day}, {30 * day + 60}, {29 * day}, {60}}, {2, 3}},
        {"without a time in its name the file's own time counts",
         {{40 * day, 2 * kib, false}, {1 * day, 2 * kib, false}, {60}}, {1, 2}},
    };
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        ASSERT_TRUE(QDir().mkpath(folder()));
        QStringList names;
        for (int i = 0; i < static_cast<int>(c.reports.size()); ++i)
            names.append(put(now, i, c.reports[static_cast<size_t>(i)]));

        CrashReportStore store(folder());
        store.prune(now);

        QStringList expected;
        for (const int index : c.kept)
            expected.append(names.at(index));
        expected.sort();
        QStringList left = QDir(folder()).entryList({QStringLiteral("*.envelope")}, QDir::Files, QDir::Name);
        EXPECT_EQ(left, expected);
    }
}

TEST(CrashReportStoreTest, WritingKeepsTheLimitsAndOpeningDropsWhatIsPastThem)
{
    ASSERT_TRUE(QDir().mkpath(folder()));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    const QString stale = put(now, 0, {31 * 24 * 3600});
    CrashReportStore store(folder());
    ASSERT_TRUE(store.open());
    EXPECT_FALSE(QFileInfo::exists(QDir(folder()).filePath(stale)));

    QString first;
    for (int i = 0; i < 60; ++i) {
        const QString path = store.write(QByteArray("envelope ") + QByteArray::number(i), {});
        ASSERT_FALSE(path.isEmpty()) << i;
        if (i == 0)
            first = path;
    }
    const QStringList pending = store.pending();
    EXPECT_EQ(pending.size(), 50);
    EXPECT_FALSE(pending.contains(first));
    QFile newest(pending.constLast());
    ASSERT_TRUE(newest.open(QIODevice::ReadOnly));
    EXPECT_EQ(newest.readAll(), QByteArray("envelope 59"));
    EXPECT_EQ(newest.permissions() & (QFileDevice::ReadGroup | QFileDevice::ReadOther), QFileDevice::Permissions());

    // A report that alone is past the size limit is not kept, and the caller hears so.
    EXPECT_TRUE(store.write(QByteArray(6 * mib, 'x'), {}).isEmpty());
}

TEST(CrashReportStoreTest, TheFolderIsTheOwnersAloneAlsoWhenItWasThereBefore)
{
    for (const bool existed : {false, true}) {
        SCOPED_TRACE(existed ? "made before with the umask" : "made by the store");
        ASSERT_TRUE(QDir(folder()).removeRecursively());
        if (existed) {
            ASSERT_TRUE(QDir().mkpath(folder()));
            ASSERT_TRUE(QFile::setPermissions(folder(), QFileDevice::ReadOwner | QFileDevice::WriteOwner |
                                                            QFileDevice::ExeOwner | QFileDevice::ReadGroup |
                                                            QFileDevice::ExeGroup | QFileDevice::ReadOther |
                                                            QFileDevice::ExeOther));
        }
        CrashReportStore store(folder());
        ASSERT_TRUE(store.open());
        EXPECT_EQ(QFileInfo(folder()).permissions(),
                  QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner | QFileDevice::ReadUser |
                      QFileDevice::WriteUser | QFileDevice::ExeUser);
    }
}

} // namespace
} // namespace Tavrel::Testing

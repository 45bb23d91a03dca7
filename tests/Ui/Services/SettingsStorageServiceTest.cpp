/*
 * Checks the store that keeps settings in LocalSettings.json and RoamedSettings.json by putting
 * bytes on disk, opening a store over them and comparing values and files. Opening loads both
 * files; a store or delete call changes the values in memory and then writes both files; a newly
 * opened store shows what really reached the disk. NotificationLog gathers what is sent through
 * the shared Messenger, which tells a silent load or save from one that warned the user. The
 * stores of one test share their folders through m_files, so what one leaves behind is what the
 * next one reads.
 */
#include "Shared/Json/AnyValue.h"
#include "Shared/Messages/Messenger.h"
#include "Shared/Messages/ShowNotification.h"
#include "Shared/Models/Enums.h"
#include "Shared/Services/FileAccessError.h"
#include "Ui/Services/FilesService.h"
#include "Ui/Services/SettingsStorageService.h"
#include "tests/Support/Async.h"
#include "tests/Support/FileBytes.h"
#include "tests/Ui/Support/PermissionsBind.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QObject>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QStringList>
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <stdexcept>
#include <string>
#include <thread>
#include <vector>

using namespace Tavrel::Shared::Messages;
using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;
using Tavrel::Shared::Json::AnyValue;
using Tavrel::Ui::Services::FilesService;
using Tavrel::Ui::Services::SettingsStorageService;

namespace {

// Keeps the notifications in the order they are sent. It has to exist before a store is opened,
// because loading a damaged file already sends one; as a fixture member it is there before the
// test body runs.
class NotificationLog : public QObject
{
public:
    NotificationLog()
    {
        Messenger::defaultInstance().registerRecipient<ShowNotification>(
            this, [](NotificationLog &log, const ShowNotification &message) {
                log.received.push_back(message.value());
            });
    }

    std::vector<Notification> received;
};

class SettingsStorage : public ::testing::Test
{
protected:
    [[nodiscard]] QString localPath() const { return m_files->localFolder() + QStringLiteral("/LocalSettings.json"); }
    [[nodiscard]] QString roamedPath() const
    {
        return m_files->roamingFolder() + QStringLiteral("/RoamedSettings.json");
    }
    // The constructor does the loading, including moving damaged files aside, so opening a store
    // and dropping it at once already has effects on disk. Each call gives an independent store
    // with its own values in memory.
    [[nodiscard]] std::unique_ptr<SettingsStorageService> open() const
    {
        return std::make_unique<SettingsStorageService>(m_files);
    }
    // What lies next to a settings file besides it: the copies a damaged file was moved to.
    [[nodiscard]] static QStringList asideCopies(const QString &path)
    {
        const QFileInfo info(path);
        // Folders are matched as well as files, since a folder standing in the file's place is
        // moved aside in the same way.
        return QDir(info.absolutePath())
            .entryList({info.fileName() + QStringLiteral(".corrupt-*")}, QDir::AllEntries | QDir::Hidden, QDir::Name);
    }

    std::shared_ptr<FilesService> m_files = std::make_shared<FilesService>();
    NotificationLog m_notifications;
};

TEST_F(SettingsStorage, AFirstStartHasDefaultsAndTheFirstChangeWritesBothFiles)
{
    auto store = open();
    runTask(store->init());
    EXPECT_EQ(store->localFile(), localPath());
    EXPECT_EQ(store->roamedFile(), roamedPath());
    EXPECT_FALSE(QFileInfo::exists(localPath())) << "nothing is written before a change";
    EXPECT_FALSE(QFileInfo::exists(roamedPath()));
    // The key is absent, so the default passed by the caller comes back. Reading a default does
    // not store it: the first save below writes only the key that was set.
    EXPECT_TRUE(store->getObjectLocal<bool>(true, QStringLiteral("CrashReporting")));
    EXPECT_EQ(store->getObjectRoamed<int>(3, QStringLiteral("SettingsVersionRoamed")), 3);
    EXPECT_EQ(store->getObjectRoamed<QString>(QStringLiteral("title"), QStringLiteral("SortByDefault")),
              QStringLiteral("title"));

    store->storeObjectLocal(QStringLiteral("SettingsVersionLocal"), 4);

    // One local change creates both files. The roamed one has no values yet and becomes a bare
    // pair of braces, and neither ends with a line break.
    EXPECT_EQ(readString(localPath()), std::string("{\n  \"SettingsVersionLocal\": 4\n}"));
    EXPECT_EQ(readString(roamedPath()), std::string("{}"));
    EXPECT_TRUE(m_notifications.received.empty());
}

TEST_F(SettingsStorage, EachKindOfJsonValueIsReadAsItsInferredType)
{
    struct Case
    {
        const char *json;
        // Text that parses as a date becomes a QDateTime: the plain date as local midnight, the
        // one ending in Z as UTC. A date with month 13 does not parse and stays text, as does
        // 0.9.81.
        QVariant value;
    };
    // Whole numbers take the smallest type that holds them: 2147483647 is an int, 2147483648 a
    // qint64, and 18446744073709551615 is too large for that and becomes a double. A fraction or
    // an exponent gives a double as well, so 1e2 is 100.0 and not the int 100.
    const std::vector<Case> cases = {
        {"true", QVariant(true)},
        {"false", QVariant(false)},
        {"0", QVariant(0)},
        {"2147483647", QVariant(std::numeric_limits<int>::max())},
        {"-2147483648", QVariant(std::numeric_limits<int>::min())},
        {"2147483648", QVariant(qint64(2147483648LL))},
        {"-9223372036854775808", QVariant(std::numeric_limits<qint64>::min())},
        {"18446744073709551615", QVariant(18446744073709551615.0)},
        {"1.5", QVariant(1.5)},
        {"1e2", QVariant(100.0)},
        {"-0.25", QVariant(-0.25)},
        {"\"text\"", QVariant(QStringLiteral("text"))},
        {"\"\"", QVariant(QString(QLatin1String("")))},
        {"\"0.9.81\"", QVariant(QStringLiteral("0.9.81"))},
        {"\"2024-13-02\"", QVariant(QStringLiteral("2024-13-02"))},
        {"\"2024-01-02\"", QVariant(QDateTime(QDate(2024, 1, 2), QTime(0, 0)))},
        {"\"2024-01-02T03:04:05Z\"", QVariant(QDateTime(QDate(2024, 1, 2), QTime(3, 4, 5), Qt::UTC))},
        {"null", QVariant()},
        {"{\"w\": 800}", QVariant::fromValue(AnyValue::fromJson("{\"w\":800}"))},
        {"[1, \"a\"]", QVariant::fromValue(AnyValue::fromJson("[1,\"a\"]"))},
    };
    // Begins with a UTF-8 byte order mark, which the loader has to skip. All cases go into one
    // object under the keys k0, k1 and so on.
    QByteArray file = "\xEF\xBB\xBF{";
    for (size_t i = 0; i < cases.size(); ++i) {
        if (i > 0)
            file += ",\n";
        file += "\"k" + QByteArray::number(qulonglong(i)) + "\": " + cases[i].json;
    }
    file += "}";
    writeBytes(localPath(), file);
    // The same bytes in both files, so the local and the roamed values are checked against one
    // table.
    writeBytes(roamedPath(), file);

    const auto store = open();
    for (size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(cases[i].json);
        const QString key = QStringLiteral("k%1").arg(i);
        for (const QVariant &value : {store->localValue(key), store->roamedValue(key)}) {
            // The type is compared by name because QVariant treats equal numbers of different
            // types as equal: an int 0 and a qint64 0 would pass the next check alone. For JSON
            // null both names are null pointers, which this comparison accepts.
            EXPECT_STREQ(value.metaType().name(), cases[i].value.metaType().name());
            EXPECT_EQ(value, cases[i].value);
        }
    }
    EXPECT_TRUE(m_notifications.received.empty());
}

TEST_F(SettingsStorage, ValuesTheProgramDoesNotStoreAreWrittenBackAsRead)
{
    // Values whose reading changes their form: Big is held as a double and Since as a date and
    // time. Writing them from those would alter the text, so the store has to keep what it read
    // until the key is stored again.
    writeBytes(localPath(), "{\"Theme\": 1, \"Big\": 18446744073709551615, \"Since\": \"2024-01-02\", "
                            "\"Zone\": \"2024-01-02T03:04:05.123456+05\", "
                            "\"Window\": {\"w\": 800, \"tags\": [\"a\", \"\xC3\xA9\"]}, \"Long\": 4294967296, "
                            "\"Ratio\": 0.1, \"Gone\": null}");
    const auto store = open();
    const QStringList keys = {QStringLiteral("Theme"), QStringLiteral("Big"),  QStringLiteral("Since"),
                              QStringLiteral("Zone"),  QStringLiteral("Window"), QStringLiteral("Long"),
                              QStringLiteral("Ratio"), QStringLiteral("Gone")};

    // An unrelated key, so that the file is written while the values read from it stay untouched.
    store->storeObjectLocal(QStringLiteral("added"), true);

    EXPECT_EQ(readString(localPath()), std::string("{\n"
                                                 "  \"Big\": 18446744073709551615,\n"
                                                 "  \"Gone\": null,\n"
                                                 "  \"Long\": 4294967296,\n"
                                                 "  \"Ratio\": 0.1,\n"
                                                 "  \"Since\": \"2024-01-02\",\n"
                                                 "  \"Theme\": 1,\n"
                                                 "  \"Window\": {\n"
                                                 "    \"w\": 800,\n"
                                                 "    \"tags\": [\n"
                                                 "      \"a\",\n"
                                                 "      \"\\u00E9\"\n"
                                                 "    ]\n"
                                                 "  },\n"
                                                 "  \"Zone\": \"2024-01-02T03:04:05.123456\\u002B05\",\n"
                                                 "  \"added\": true\n"
                                                 "}"));
    const auto reopened = open();
    for (const QString &key : keys) {
        SCOPED_TRACE(key.toStdString());
        EXPECT_EQ(reopened->localValue(key), store->localValue(key));
    }

    // Stored over, a value is the program's again.
    store->storeObjectLocal(QStringLiteral("Since"), QStringLiteral("later"));
    store->deleteObjectLocal(QStringLiteral("Window"));
    // Read from disk again, to show that the kept text of Since has given way to the new value and
    // that Window is gone from the file and not just from memory.
    const auto third = open();
    EXPECT_EQ(third->localValue(QStringLiteral("Since")), QVariant(QStringLiteral("later")));
    EXPECT_FALSE(third->localValue(QStringLiteral("Window")).isValid());
    EXPECT_EQ(readString(localPath()).find("Window"), std::string::npos);
}

TEST_F(SettingsStorage, TheFilesAreIndentedByTwoBlanksWithEscapedText)
{
    const auto store = open();
    store->storeObjectLocal(QStringLiteral("Theme"), 2);
    store->storeObjectLocal(QStringLiteral("CrashReporting"), false);
    store->storeObjectLocal(QStringLiteral("Negative"), -5);
    store->storeObjectLocal(QStringLiteral("ProfilesPathLocation"), QStringLiteral("/x/\u00C5 \"q\"\\ a+b<c>\n"));
    store->storeObjectLocal(QStringLiteral("Empty"), QString(QLatin1String("")));

    // Keys come out sorted, not in the order they were stored: Theme was set first and is written
    // last.
    EXPECT_EQ(readString(localPath()), std::string("{\n"
                                                 "  \"CrashReporting\": false,\n"
                                                 "  \"Empty\": \"\",\n"
                                                 "  \"Negative\": -5,\n"
                                                 "  \"ProfilesPathLocation\": "
                                                 "\"/x/\\u00C5 \\u0022q\\u0022\\\\ a\\u002Bb\\u003Cc\\u003E\\n\",\n"
                                                 "  \"Theme\": 2\n"
                                                 "}"));
    EXPECT_EQ(readString(roamedPath()), std::string("{}"));
    const auto reopened = open();
    // Undoes each escape, so the text returns exactly as it was stored.
    EXPECT_EQ(reopened->localValue(QStringLiteral("ProfilesPathLocation")),
              QVariant(QStringLiteral("/x/\u00C5 \"q\"\\ a+b<c>\n")));
}

TEST_F(SettingsStorage, AStoredFalseIsNotTheDefaultTrue)
{
    {
        const auto store = open();
        store->storeObjectLocal(QStringLiteral("CrashReporting"), false);
        // Asks with the opposite default: a lookup that took false for a missing value would
        // answer true. Checked here from memory and below from the file.
        EXPECT_FALSE(store->getObjectLocal<bool>(true, QStringLiteral("CrashReporting")));
    }
    EXPECT_FALSE(open()->getObjectLocal<bool>(true, QStringLiteral("CrashReporting")));
}

TEST_F(SettingsStorage, AFileHoldingNullIsEmptyAndIsNotMovedAside)
{
    // A lone null counts as an empty store, with a byte order mark or blanks around it too. Other
    // documents that are not objects, such as 42, are treated as damage.
    for (const QByteArray &json : {QByteArray("null"), QByteArray("\xEF\xBB\xBFnull"), QByteArray(" \n null \n")}) {
        SCOPED_TRACE(json.toStdString());
        writeBytes(roamedPath(), json);
        const auto store = open();
        EXPECT_FALSE(store->roamedValue(QStringLiteral("null")).isValid());
        // Loading alone does not write, so the bytes stay as they were, blanks included.
        EXPECT_EQ(readString(roamedPath()), json.toStdString());
        EXPECT_TRUE(asideCopies(roamedPath()).isEmpty());
        EXPECT_TRUE(m_notifications.received.empty());
    }
}

TEST_F(SettingsStorage, RemovingAnAbsentKeyStillWritesBothFiles)
{
    {
        const auto store = open();
        // Nothing is there to remove and neither file exists yet, but the call saves regardless,
        // which creates both.
        store->deleteObjectRoamed(QStringLiteral("OpenNextArchive"));
        EXPECT_EQ(readString(roamedPath()), std::string("{}"));
        EXPECT_EQ(readString(localPath()), std::string("{}"));
    }

    // With content: the other dictionary's file is written again as it was.
    writeBytes(localPath(), "{\"SpacebarScroll\": 300}");
    writeBytes(roamedPath(), "{\"AutoLogin\": false}");
    const auto store = open();
    store->deleteObjectLocal(QStringLiteral("SpacebarScroll"));
    // The second removal meets a key that is already gone; it neither fails nor changes the
    // result.
    store->deleteObjectLocal(QStringLiteral("SpacebarScroll"));
    EXPECT_EQ(readString(localPath()), std::string("{}"));
    // Same content in the store's own layout: the single line it was read from is now indented.
    EXPECT_EQ(readString(roamedPath()), std::string("{\n  \"AutoLogin\": false\n}"));
}

TEST_F(SettingsStorage, EnumerationsAreStoredAndReadBackAsIntegers)
{
    {
        const auto store = open();
        store->storeObjectRoamed(QStringLiteral("OrderByDefault"), int(Order::Descending));
        // Handed in with the enumeration's own type, unlike the plain int above. The store has to
        // turn it into a number at once, or the value in memory would differ in type from the one
        // read back later.
        store->storeObjectLocal(QStringLiteral("Theme"), QVariant::fromValue(AppTheme::Light));
        // In memory as in the file: the number, whichever way it was handed in.
        EXPECT_EQ(store->localValue(QStringLiteral("Theme")), QVariant(2));
        EXPECT_EQ(store->getObjectLocal<int>(0, QStringLiteral("Theme")), 2);
    }
    // The only key in its file, so the number is followed by a line break and not by a comma. This
    // also rules out a quoted name in place of the number.
    EXPECT_NE(readString(roamedPath()).find("\"OrderByDefault\": 1\n"), std::string::npos);
    EXPECT_NE(readString(localPath()).find("\"Theme\": 2\n"), std::string::npos);

    const auto store = open();
    EXPECT_EQ(store->roamedValue(QStringLiteral("OrderByDefault")), QVariant(1));
    // The typed getter turns the stored number back into the enumeration. The defaults differ from
    // the stored values, so falling back to them would fail here.
    EXPECT_EQ(store->getObjectRoamed<Order>(Order::Ascending, QStringLiteral("OrderByDefault")), Order::Descending);
    EXPECT_EQ(store->getObjectLocal<AppTheme>(AppTheme::System, QStringLiteral("Theme")), AppTheme::Light);
}

// The contents that make a settings file unusable; a null entry stands for a folder in the file's place.
struct Damage
{
    // Becomes the last part of the test's name, so it may hold only letters, digits and
    // underscores and must be unique in the list.
    const char *name;
    // Taken as a C string, so it ends at the first zero byte. An empty string means an empty file,
    // which is a different case from null.
    const char *bytes;
};

// Found by GoogleTest through the argument's namespace, so that a failure shows the case by its
// name and not as a dump of the struct.
void PrintTo(const Damage &damage, std::ostream *out)
{
    *out << damage.name;
}

// Adds only the parameter interface, because the fixture already derives from ::testing::Test and
// a second such base would be ambiguous.
class DamagedSettingsFile : public SettingsStorage, public ::testing::WithParamInterface<Damage>
{
};

TEST_P(DamagedSettingsFile, IsMovedAsideWithAWarningAndTheStoreStartsEmpty)
{
    const Damage &damage = GetParam();
    const QByteArray bytes = damage.bytes ? QByteArray(damage.bytes) : QByteArray();
    // The folder gets a child named inside, so it is not empty and can be recognized after the
    // move.
    if (damage.bytes)
        writeBytes(localPath(), bytes);
    else
        QDir().mkpath(localPath() + QStringLiteral("/inside"));
    // A sound file next to the damaged one: resetting one must not touch the values of the other.
    writeBytes(roamedPath(), "{\"AutoLogin\": false}");

    const auto store = open();

    EXPECT_FALSE(store->localValue(QStringLiteral("Theme")).isValid());
    EXPECT_FALSE(store->getObjectRoamed<bool>(true, QStringLiteral("AutoLogin"))) << "the sound file still loads";
    // Moved and not copied, so the path stays free until the next save.
    EXPECT_FALSE(QFileInfo::exists(localPath()));
    const QStringList copies = asideCopies(localPath());
    ASSERT_EQ(copies.size(), 1);
    // The suffix is eight digits, a hyphen and six digits. The pattern is anchored at both ends,
    // so a single copy must carry nothing beyond that.
    EXPECT_TRUE(QRegularExpression(QStringLiteral("^LocalSettings\\.json\\.corrupt-\\d{8}-\\d{6}$"))
                    .match(copies.first())
                    .hasMatch())
        << copies.first().toStdString();
    const QString copy = m_files->localFolder() + QLatin1Char('/') + copies.first();
    if (damage.bytes) {
        EXPECT_EQ(readString(copy), bytes.toStdString());
    } else {
        EXPECT_TRUE(QFileInfo::exists(copy + QStringLiteral("/inside")));
    }

    ASSERT_EQ(m_notifications.received.size(), 1u);
    const Notification &notification = m_notifications.received.front();
    EXPECT_EQ(notification.title, QStringLiteral("Settings were reset"));
    EXPECT_EQ(notification.severity, NotificationSeverity::Warning);
    const std::string content = notification.content.toStdString();
    EXPECT_TRUE(notification.content.contains(QStringLiteral("LocalSettings.json"))) << content;
    // The full path of the copy is in the text, so the user can find the old settings.
    EXPECT_TRUE(notification.content.contains(copy)) << content;

    // The store works on after the reset, and this save creates a new file that holds only the new
    // key.
    store->storeObjectLocal(QStringLiteral("Theme"), 1);
    EXPECT_EQ(readString(localPath()), std::string("{\n  \"Theme\": 1\n}"));
    if (damage.bytes) {
        EXPECT_EQ(readString(copy), bytes.toStdString()) << "the copy outlives the next save";
    }
}

// Some entries are not valid JSON, trailing comma and comment included, so the parser has to be
// strict. Array, number and text are valid but are not objects. 1e400 is beyond the largest
// double, about 1.8e308, and is refused instead of becoming infinity.
INSTANTIATE_TEST_SUITE_P(Contents, DamagedSettingsFile,
                         ::testing::Values(Damage{"NotJson", "Theme = 1"}, Damage{"Empty", ""},
                                           Damage{"Truncated", "{\"Theme\": "}, Damage{"TrailingComma", "{\"a\": 1,}"},
                                           Damage{"Comment", "{\"a\": 1 // one\n}"}, Damage{"Array", "[1, 2]"},
                                           Damage{"Number", "42"}, Damage{"Text", "\"Theme\""},
                                           Damage{"InvalidUtf8", "{\"a\": \"\xff\xfe\"}"},
                                           Damage{"NumberOutOfRange", "{\"a\": 1e400}"},
                                           Damage{"TwoDocuments", "{} {}"}, Damage{"Folder", nullptr}),
                         [](const ::testing::TestParamInfo<Damage> &param) { return std::string(param.param.name); });

TEST_F(SettingsStorage, EachDamagedStartKeepsItsOwnCopy)
{
    for (const char *bytes : {"first", "second"}) {
        // Both rounds can fall within the same second, so a copy named by time alone could clash
        // with the one before. The second must not replace the first.
        writeBytes(roamedPath(), bytes);
        (void)open();
    }
    const QStringList copies = asideCopies(roamedPath());
    ASSERT_EQ(copies.size(), 2);
    QStringList contents;
    for (const QString &copy : copies)
        contents << QString::fromStdString(readString(m_files->roamingFolder() + QLatin1Char('/') + copy));
    // Sorted by content, because the order of the copies' names is not part of what is promised.
    contents.sort();
    EXPECT_EQ(contents, (QStringList{QStringLiteral("first"), QStringLiteral("second")}));
    EXPECT_EQ(m_notifications.received.size(), 2u);
}

TEST_F(SettingsStorage, ADamagedFileThatCannotBeMovedAsideStillGivesTheDefaults)
{
    writeBytes(roamedPath(), "{\"AutoLogin\": ");
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // Renaming a file needs write permission on its folder, so taking that away blocks the move,
    // while the file itself can still be read.
    ASSERT_TRUE(QFile::setPermissions(m_files->roamingFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    // Declared outside the block, so that the store outlives the binding and is examined once the
    // folder is writable again.
    std::unique_ptr<SettingsStorageService> store;
    {
        const PermissionsBind bind;
        ASSERT_TRUE(bind.active());
        EXPECT_NO_THROW(store = open());
    }
    // Restored before the assertions below, which may leave the test early and would otherwise
    // leave the folder read-only.
    QFile::setPermissions(m_files->roamingFolder(), writable);

    ASSERT_TRUE(store);
    // The file would have said something about AutoLogin but breaks off before the value, so the
    // default applies.
    EXPECT_TRUE(store->getObjectRoamed<bool>(true, QStringLiteral("AutoLogin")));
    EXPECT_EQ(readString(roamedPath()), std::string("{\"AutoLogin\": ")) << "left as it was";
    EXPECT_TRUE(asideCopies(roamedPath()).isEmpty());
    ASSERT_EQ(m_notifications.received.size(), 1u);
    EXPECT_EQ(m_notifications.received.front().title, QStringLiteral("Settings were reset"));
    EXPECT_TRUE(m_notifications.received.front().content.contains(QStringLiteral("could not be moved aside")))
        << m_notifications.received.front().content.toStdString();
}

TEST_F(SettingsStorage, AFailedWriteRaisesTellsTheUserKeepsTheValueAndLeavesTheOldFile)
{
    const auto store = open();
    // Succeeds and creates the file that the failing saves below must leave alone.
    store->storeObjectRoamed(QStringLiteral("AutoLogin"), false);
    // Whoever shows the notification may read a setting meanwhile: the store is not locked by then.
    QObject reader;
    // Gets one entry for each notification. The read happens inside the handler, so a store still
    // holding its lock while sending would block here.
    QVariantList readWhileTold;
    Messenger::defaultInstance().registerRecipient<ShowNotification>(
        &reader, [&](QObject &, const ShowNotification &) {
            readWhileTold.append(store->roamedValue(QStringLiteral("AutoLogin")));
        });
    // The handler refers to local variables. Declared after them, this guard runs before they are
    // destroyed, also when an assertion ends the test early.
    const auto unregister = qScopeGuard([&] { Messenger::defaultInstance().unregisterAll(&reader); });
    const std::string before = readString(roamedPath());
    const auto writable = QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
    // The existing file keeps its own mode. What fails is creating a new file in the folder, which
    // a save needs in order to replace the old one whole.
    ASSERT_TRUE(QFile::setPermissions(m_files->roamingFolder(), QFileDevice::ReadOwner | QFileDevice::ExeOwner));
    {
        const PermissionsBind bind;
        ASSERT_TRUE(bind.active());
        // The exception comes after the value has been taken over in memory, so a caller that
        // catches it still reads the new value from this store.
        EXPECT_THROW(store->storeObjectRoamed(QStringLiteral("OpenReader"), true), FileAccessError);
        // The other file is written all the same.
        EXPECT_THROW(store->storeObjectLocal(QStringLiteral("Theme"), 1), FileAccessError);
    }
    QFile::setPermissions(m_files->roamingFolder(), writable);

    // One false for each of the two failed saves: the value from before the failures was readable
    // both times.
    EXPECT_EQ(readWhileTold, (QVariantList{false, false}));
    // Each failed save tells the user once, naming the file and why.
    ASSERT_EQ(m_notifications.received.size(), 2u);
    for (const auto &told : m_notifications.received) {
        EXPECT_EQ(told.title, QStringLiteral("Settings could not be saved"));
        EXPECT_TRUE(told.content.startsWith(QStringLiteral("RoamedSettings.json cannot be written: ")))
            << told.content.toStdString();
        EXPECT_FALSE(told.content.contains(QStringLiteral("LocalSettings.json"))) << told.content.toStdString();
    }
    EXPECT_EQ(readString(roamedPath()), before);
    // The second call threw because of the roamed file, yet its own change did reach the local
    // one.
    EXPECT_EQ(readString(localPath()), std::string("{\n  \"Theme\": 1\n}"));
    // No partly written file is left beside the old one.
    EXPECT_EQ(QDir(m_files->roamingFolder()).entryList(QDir::Files | QDir::Hidden),
              QStringList{QStringLiteral("RoamedSettings.json")});
    EXPECT_TRUE(store->getObjectRoamed<bool>(false, QStringLiteral("OpenReader")));

    // The next change writes what the failed one could not.
    store->storeObjectRoamed(QStringLiteral("ShowMap"), false);
    const auto reopened = open();
    // A save writes the whole set of values and not just the latest change, so OpenReader reaches
    // the disk along with ShowMap.
    EXPECT_TRUE(reopened->getObjectRoamed<bool>(false, QStringLiteral("OpenReader")));
    EXPECT_FALSE(reopened->getObjectRoamed<bool>(true, QStringLiteral("AutoLogin")));
}

TEST_F(SettingsStorage, WhatAKilledSaveLeftBesideEitherFileGoesAtTheStart)
{
    // Two minutes back, which is old enough for the store to take the file for abandoned.
    const QDateTime settled = QDateTime::currentDateTimeUtc().addSecs(-120);
    // Such a leftover is named after the settings file with a dot and six more characters. One
    // lies beside each file, so both folders have to be cleared.
    const QStringList leftovers{roamedPath() + QStringLiteral(".GvnPFI"), localPath() + QStringLiteral(".QwErTy")};
    // Written to a moment ago: another instance may still be saving it.
    const QString recent = roamedPath() + QStringLiteral(".KqWzTx");
    for (const QString &path : leftovers + QStringList{recent}) {
        // Broken off in the middle of false, like a save that was killed while writing.
        writeBytes(path, "{\"AutoLogin\": fa");
        if (path != recent) {
            QFile file(path);
            // The time can only be set on an open file. ReadWrite does not truncate, so the
            // content stays.
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(settled, QFileDevice::FileModificationTime));
        }
    }
    const auto store = open();
    for (const QString &path : leftovers)
        EXPECT_FALSE(QFileInfo::exists(path)) << path.toStdString();
    EXPECT_TRUE(QFileInfo::exists(recent));
    // Clearing up is silent: no settings were lost, as the leftovers never were the settings
    // files.
    EXPECT_TRUE(m_notifications.received.empty());
}

TEST_F(SettingsStorage, AValueWithoutJsonFormIsRefusedAndChangesNothing)
{
    const auto store = open();
    store->storeObjectLocal(QStringLiteral("Kept"), 1);
    const std::string before = readString(localPath());
    // Raw bytes and a string list are types the store does not take, JSON has no NaN or infinity,
    // and the year 10000 does not fit the four digits of a date.
    const std::vector<QVariant> values = {
        QVariant(QByteArray("raw")),
        QVariant(QStringList{QStringLiteral("a")}),
        QVariant(std::nan("")),
        QVariant(std::numeric_limits<double>::infinity()),
        QVariant(QDateTime(QDate(10000, 1, 1), QTime(0, 0), Qt::UTC)),
    };
    for (const QVariant &value : values) {
        SCOPED_TRACE(value.metaType().name());
        // Tried on a key that exists and on one that does not. The check has to come before
        // anything changes, so the first keeps its value and the second does not appear.
        EXPECT_THROW(store->storeObjectLocal(QStringLiteral("Kept"), value), std::invalid_argument);
        EXPECT_THROW(store->storeObjectRoamed(QStringLiteral("Bad"), value), std::invalid_argument);
    }
    EXPECT_EQ(store->localValue(QStringLiteral("Kept")), QVariant(1));
    EXPECT_FALSE(store->roamedValue(QStringLiteral("Bad")).isValid());
    EXPECT_EQ(readString(localPath()), before);

    store->storeObjectRoamed(QStringLiteral("Good"), true);
    // The refused key left no trace that a later save could write out.
    EXPECT_EQ(readString(roamedPath()), std::string("{\n  \"Good\": true\n}"));
}

TEST_F(SettingsStorage, ChangesFromSeveralThreadsAllReachTheFiles)
{
    // Eight threads with 20 keys each give 160 distinct keys, 80 for each file, so no thread
    // overwrites the value of another and every one must be found at the end.
    constexpr int threads = 8;
    constexpr int perThread = 20;
    const auto store = open();
    // Threads of their own, joined: a pool's wait for its work is out of ThreadSanitizer's sight.
    std::vector<std::thread> writers;
    for (int thread = 0; thread < threads; ++thread) {
        // The store is shared by reference, which holds because the threads are joined before it
        // goes. The thread number is copied, as the loop changes it.
        writers.emplace_back([&store, thread, perThread] {
            for (int i = 0; i < perThread; ++i) {
                // For example, thread 3 at step 7 stores t3-7, and being odd it goes to the roamed
                // file. The read after each write mixes lookups in with the changes.
                const QString key = QStringLiteral("t%1-%2").arg(thread).arg(i);
                if (thread % 2 == 0)
                    store->storeObjectLocal(key, i);
                else
                    store->storeObjectRoamed(key, i);
                (void)store->localValue(QStringLiteral("t0-0"));
            }
        });
    }
    for (std::thread &writer : writers)
        writer.join();

    // Read from disk, not from the shared store: had an older state been written after a newer
    // one, memory would be complete while the file lacked keys.
    const auto reopened = open();
    for (int thread = 0; thread < threads; ++thread) {
        for (int i = 0; i < perThread; ++i) {
            const QString key = QStringLiteral("t%1-%2").arg(thread).arg(i);
            const QVariant value = thread % 2 == 0 ? reopened->localValue(key) : reopened->roamedValue(key);
            EXPECT_EQ(value, QVariant(i)) << key.toStdString();
        }
    }
}

} // namespace

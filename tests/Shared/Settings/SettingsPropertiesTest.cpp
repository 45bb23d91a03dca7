/*
 * Checks the stored settings from one table, and a few special cases by hand. Each row names a
 * property, its key and dictionary, two values and the notices a store must cause; the
 * parameterised tests reach the property through Qt's meta-object system and compare it with the
 * maps of an in-memory store. NoticeLog sits on the receiving end of the signals and looks into
 * the same store at the moment each one arrives. The tests after the table cover unknown
 * enumeration numbers, the profile file's path and the first-startup flag.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Services/EventsService.h"
#include "Shared/Services/SettingsService.h"
#include "tests/Shared/Settings/SettingsTestSupport.h"

#include <QMetaMethod>
#include <QMetaProperty>
#include <QSignalSpy>
#include <gtest/gtest.h>

using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;

namespace {

// Picks the map of the store that must hold the key. The same key in the other map has to be
// ignored.
enum class Dictionary { Local, Roamed };
// Enum rows get one more check: the stored value must have the type int.
enum class Kind { Plain, Enum };
// What follows a store: nothing, the property's change notification, the rebuild of the reader's page pairs,
// the notification and then the rebuild, or the notification and the platform applying the theme.
enum class Notice { None, Changed, Rebuild, ChangedThenRebuild, ChangedThenTheme };

// To cover another setting, add a row. The two values must differ, or the read test could not tell
// a stored value from the default.
struct SettingRow
{
    // Looked up by name at run time, so it must match the declared property exactly; a wrong name
    // fails the isValid() checks.
    const char *property;
    // Also serves as the test's name, so it must be unique and made of letters and digits.
    const char *key;
    Dictionary dictionary;
    Kind kind;
    // Both values of an enumeration are given as its number, to match what plain() returns.
    QVariant defaultValue;
    QVariant otherValue;
    Notice notice;
};

// Take the theme row: with nothing stored it reads 0; writing 2 must put the int 2 under "Theme"
// in the local map, send the change signal and hand theme 2 to the platform. The second values
// need not make sense to a user, since setters store them as they are: 107 is a zoom and "other"
// is a background colour here.
const SettingRow settingRows[] = {
    {"defaultZoom", "DefaultZoom", Dictionary::Local, Kind::Plain, QVariant(100), QVariant(107), Notice::Changed},
    {"readRtl", "ReadRTL", Dictionary::Local, Kind::Plain, QVariant(false), QVariant(true), Notice::ChangedThenRebuild},
    {"twoPages", "TwoPages", Dictionary::Local, Kind::Plain, QVariant(false), QVariant(true),
     Notice::ChangedThenRebuild},
    {"keyboardScroll", "KeyboardScroll", Dictionary::Local, Kind::Plain, QVariant(200), QVariant(207), Notice::Changed},
    {"fitScaleLimit", "FitScaleLimit", Dictionary::Local, Kind::Plain, QVariant(100), QVariant(107), Notice::Changed},
    {"theme", "Theme", Dictionary::Local, Kind::Enum, QVariant(0), QVariant(2), Notice::ChangedThenTheme},
    {"readerImageSetBuilder", "ReaderImageSetBuilder", Dictionary::Local, Kind::Plain, QVariant(true), QVariant(false),
     Notice::ChangedThenRebuild},
    {"useReaderBackground", "UseReaderBackground", Dictionary::Local, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"readerBackground", "ReaderBackground", Dictionary::Local, Kind::Plain, QVariant(QStringLiteral("#FF000000")),
     QVariant(QStringLiteral("other")), Notice::Changed},
    {"autoUpdate", "AutoUpdate", Dictionary::Local, Kind::Plain, QVariant(false), QVariant(true), Notice::Changed},
    {"updateFeedAddress", "UpdateFeedAddress", Dictionary::Local, Kind::Plain, QVariant(QString()),
     QVariant(QStringLiteral("https://nightly.example/")), Notice::None},
    {"crashReporting", "CrashReporting", Dictionary::Local, Kind::Plain, QVariant(true), QVariant(false), Notice::Changed},
    {"useVerticalTabs", "UseVerticalTabs", Dictionary::Local, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"archiveStyle", "ArchiveStyle", Dictionary::Local, Kind::Enum, QVariant(0), QVariant(2), Notice::Changed},
    {"bookmarkReminder", "BookmarkReminder", Dictionary::Roamed, Kind::Plain, QVariant(true), QVariant(false),
     Notice::Changed},
    {"bookmarkReminderMode", "BookmarkReminderMode", Dictionary::Roamed, Kind::Enum, QVariant(1), QVariant(0),
     Notice::Changed},
    {"removeBookmark", "RemoveBookmark", Dictionary::Roamed, Kind::Plain, QVariant(true), QVariant(false),
     Notice::Changed},
    {"openBookmarksTab", "OpenBookmarksTab", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"openBookmarksStart", "OpenBookmarksStart", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"openReader", "OpenReader", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true), Notice::Changed},
    {"fitToWidth", "FitToWidth", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true), Notice::Changed},
    {"compactBookmarks", "CompactBookmarks", Dictionary::Roamed, Kind::Plain, QVariant(true), QVariant(false),
     Notice::Changed},
    {"openCategoriesTab", "OpenCategoriesTab", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"sortByDefault", "SortByDefault", Dictionary::Roamed, Kind::Plain, QVariant(QStringLiteral("title")),
     QVariant(QStringLiteral("other")), Notice::Changed},
    {"orderByDefault", "OrderByDefault", Dictionary::Roamed, Kind::Enum, QVariant(0), QVariant(1), Notice::Changed},
    {"useVisualTags", "UseVisualTags", Dictionary::Roamed, Kind::Plain, QVariant(true), QVariant(false), Notice::Changed},
    {"scrollToChangePage", "ScrollToChangePage", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"openPrevOrNext", "OpenPrevOrNext", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"autoLogin", "AutoLogin", Dictionary::Roamed, Kind::Plain, QVariant(true), QVariant(false), Notice::Changed},
    {"tagsPopup", "TagsPopup", Dictionary::Roamed, Kind::Enum, QVariant(1), QVariant(2), Notice::Changed},
    {"useVerticalReader", "UseVerticalReader", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"showMap", "ShowMap", Dictionary::Roamed, Kind::Plain, QVariant(true), QVariant(false), Notice::Changed},
    {"maxSuggestedTags", "MaxSuggestedTags", Dictionary::Roamed, Kind::Plain, QVariant(25), QVariant(32),
     Notice::Changed},
    {"showSuggestedTags", "ShowSuggestedTags", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"readerAnimations", "ReaderAnimations", Dictionary::Roamed, Kind::Plain, QVariant(true), QVariant(false),
     Notice::Changed},
    {"pageChangeAnimation", "PageChangeAnimation", Dictionary::Roamed, Kind::Plain, QVariant(true), QVariant(false),
     Notice::Changed},
    {"useIncrementalCaching", "UseIncrementalCaching", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"clearNew", "ClearNew", Dictionary::Roamed, Kind::Enum, QVariant(0), QVariant(1), Notice::Changed},
    {"clearOnLastPage", "ClearOnLastPage", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"clearMoreThan25", "ClearMoreThan25", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"clearAtLeast10", "ClearAtLeast10", Dictionary::Roamed, Kind::Plain, QVariant(false), QVariant(true),
     Notice::Changed},
    {"sessionMode", "SessionMode", Dictionary::Roamed, Kind::Enum, QVariant(1), QVariant(2), Notice::Changed},
    {"openPrevOrNextLastPage", "OpenPrevOrNextLastPage", Dictionary::Roamed, Kind::Plain, QVariant(false),
     QVariant(true), Notice::Changed},
};

// Enumerations compare by their numbers.
QVariant plain(const QVariant &value)
{
    // A theme read as AppTheme::Dark becomes QVariant(1); any other type passes through unchanged.
    if (value.metaType().flags() & QMetaType::IsEnumeration)
        return QVariant(value.toInt());
    return value;
}

// Records the order of the notices, and whether the store already held the new value when each came.
class NoticeLog : public QObject
{
    Q_OBJECT

public:
    // The store and the row are held by reference and must outlive the log. The expected value is
    // copied.
    NoticeLog(const MemorySettingsStore &store, const SettingRow &row, const QVariant &expected)
        : m_store(store), m_row(row), m_expected(expected)
    {
    }

    QStringList notices;
    // Once false it stays false, so a single notice that comes too early is still visible at the
    // end of the test.
    bool storedFirst = true;

public Q_SLOTS:
    // Found by the text "changed()" when it is connected, so renaming it or giving it a parameter
    // breaks that lookup without a compile error.
    void changed() { note(QStringLiteral("changed")); }
    void rebuild() { note(QStringLiteral("rebuild")); }

private:
    void note(const QString &what)
    {
        notices.append(what);
        // A reference to the live map, so the check sees the store as it is during the signal and
        // not as it is after the setter returns.
        const QVariantMap &dictionary = m_row.dictionary == Dictionary::Local ? m_store.local : m_store.roamed;
        // For readRtl the expected value is true. A signal sent before the store would find no
        // such key, get an invalid QVariant and turn the flag false. When the same value is set
        // again the map already holds it, so it is the first write that proves the order.
        storedFirst = storedFirst && dictionary.value(QString::fromLatin1(m_row.key)) == m_expected;
    }

    const MemorySettingsStore &m_store;
    const SettingRow &m_row;
    QVariant m_expected;
};

class SettingsProperties : public ::testing::TestWithParam<SettingRow>
{
protected:
    std::shared_ptr<MemorySettingsStore> m_store = std::make_shared<MemorySettingsStore>();
    std::shared_ptr<ThemeRecordingPlatform> m_platform = std::make_shared<ThemeRecordingPlatform>();
    std::shared_ptr<EventsService> m_events = std::make_shared<EventsService>();
    // Declared last because it is built from the members above. It gets no files service, and
    // these tests do not call init(): the settings in the table are read from the store alone,
    // which starts empty.
    SettingsService m_settings{m_store, nullptr, m_platform, m_events};

    // An unknown name gives index -1 and then an invalid property, which is why each test asserts
    // isValid() before it reads or writes.
    [[nodiscard]] QMetaProperty property() const
    {
        const QMetaObject *meta = m_settings.metaObject();
        return meta->property(meta->indexOfProperty(GetParam().property));
    }
    // Hands out the store's own map, so an insert here changes what the service reads next. It
    // goes around the setters: no save is counted and no signal is sent.
    [[nodiscard]] QVariantMap &dictionary() const
    {
        return GetParam().dictionary == Dictionary::Local ? m_store->local : m_store->roamed;
    }
    [[nodiscard]] QString key() const { return QString::fromLatin1(GetParam().key); }
};

// Walks one setting through four states of the store: nothing stored, a good value, a value of the
// wrong type, and a good value in the wrong dictionary.
TEST_P(SettingsProperties, ReadsTheStoreWithItsDefault)
{
    const SettingRow &row = GetParam();
    const QMetaProperty meta = property();
    ASSERT_TRUE(meta.isValid());
    ASSERT_TRUE(meta.isWritable());
    EXPECT_EQ(plain(meta.read(&m_settings)), row.defaultValue) << "fresh install";

    // Read on every call: a value that the store gets behind the service's back shows at once.
    dictionary().insert(key(), row.otherValue);
    EXPECT_EQ(plain(meta.read(&m_settings)), row.otherValue);

    // A hand-edited value of the wrong kind, or under the other dictionary, is not this setting's value.
    dictionary().insert(key(), QVariant::fromValue(QStringList{QStringLiteral("junk")}));
    // The fallback is the setting's default and not an empty conversion: a zoom holding a list
    // reads as 100, not 0.
    EXPECT_EQ(plain(meta.read(&m_settings)), row.defaultValue);
    // The own key goes first, so that the other dictionary is the one place where a value could
    // still be found.
    dictionary().remove(key());
    QVariantMap &other = row.dictionary == Dictionary::Local ? m_store->roamed : m_store->local;
    other.insert(key(), row.otherValue);
    EXPECT_EQ(plain(meta.read(&m_settings)), row.defaultValue);
}

TEST_P(SettingsProperties, SetterStoresThenNotifiesEvenWhenUnchanged)
{
    const SettingRow &row = GetParam();
    const QMetaProperty meta = property();
    ASSERT_TRUE(meta.isValid());
    // Tells whether the property itself has a signal. The rebuild comes from the events service
    // and is connected separately.
    const bool notifies = row.notice == Notice::Changed || row.notice == Notice::ChangedThenRebuild
                          || row.notice == Notice::ChangedThenTheme;
    // Checked both ways: a row with Notice::None, such as updateFeedAddress, must not declare a
    // signal.
    EXPECT_EQ(meta.hasNotifySignal(), notifies);

    NoticeLog log(*m_store, row, row.otherValue);
    // The signal is known just at run time, as a QMetaMethod, and that form of connect() wants the
    // slot as a QMetaMethod too.
    if (meta.hasNotifySignal())
        QObject::connect(&m_settings, meta.notifySignal(), &log,
                         log.metaObject()->method(log.metaObject()->indexOfSlot("changed()")));
    QObject::connect(m_events.get(), &EventsService::rebuildReaderImagesSetEvent, &log, &NoticeLog::rebuild);

    // The second round writes the value that is already there and expects the same effects again.
    // The log is not cleared between rounds, so the expected list is built anew for all rounds so
    // far: for twoPages it is changed, rebuild after the first, and changed, rebuild, changed,
    // rebuild after the second.
    for (int round = 1; round <= 2; ++round) {
        SCOPED_TRACE(round == 1 ? "new value" : "same value again");
        const int savesBefore = m_store->saves;
        ASSERT_TRUE(meta.write(&m_settings, row.otherValue));
        // One write is one save, also when the value stays the same.
        EXPECT_EQ(m_store->saves, savesBefore + 1);
        const QVariant stored = dictionary().value(key());
        EXPECT_EQ(stored, row.otherValue);
        if (row.kind == Kind::Enum) {
            // QVariant compares numbers across numeric types, so the equality above would not
            // notice another integer type.
            EXPECT_EQ(stored.metaType(), QMetaType::fromType<int>()) << "enumerations are stored as numbers";
        }
        EXPECT_EQ(plain(meta.read(&m_settings)), row.otherValue);

        QStringList expected;
        for (int i = 0; i < round; ++i) {
            if (notifies)
                expected.append(QStringLiteral("changed"));
            if (row.notice == Notice::Rebuild || row.notice == Notice::ChangedThenRebuild)
                expected.append(QStringLiteral("rebuild"));
        }
        EXPECT_EQ(log.notices, expected);
        EXPECT_TRUE(log.storedFirst);
        // The theme is applied once per write. Every other setting must leave the platform alone,
        // hence the zero.
        const qsizetype themes = row.notice == Notice::ChangedThenTheme ? round : 0;
        // Asserted, not just expected, because last() needs a list that is not empty.
        ASSERT_EQ(m_platform->themes.size(), themes);
        if (themes > 0) {
            EXPECT_EQ(static_cast<int>(m_platform->themes.last()), row.otherValue.toInt());
        }
    }
}

INSTANTIATE_TEST_SUITE_P(EverySetting, SettingsProperties, ::testing::ValuesIn(settingRows),
                         [](const ::testing::TestParamInfo<SettingRow> &setting) {
                             // Gives each case a readable name, so that a failure shows the key
                             // instead of an index.
                             return std::string(setting.param.key);
                         });

// A file can hold a number that no member has, or a text where a number belongs. Neither may reach
// the caller as an enumeration value.
TEST(SettingsEnumerations, AnUnknownNumberReadsAsTheDefault)
{
    auto store = std::make_shared<MemorySettingsStore>();
    SettingsService settings(store, nullptr, nullptr);
    // Put into the map after the service was built, which works because getters look at the store
    // on each call.
    store->local.insert(QStringLiteral("Theme"), 7);
    store->roamed.insert(QStringLiteral("SessionMode"), -1);
    // A text is not taken for a member's name; the setting falls back to its default.
    store->roamed.insert(QStringLiteral("TagsPopup"), QStringLiteral("Top"));
    EXPECT_EQ(settings.theme(), AppTheme::System);
    EXPECT_EQ(settings.sessionMode(), SessionMode::Ask);
    EXPECT_EQ(settings.tagsPopup(), TagsPopupLocation::Middle);
    // Without a platform the theme is only stored.
    settings.setTheme(AppTheme::Dark);
    // Dark is stored as 1, which also shows that the missing platform did not stop the store.
    EXPECT_EQ(store->local.value(QStringLiteral("Theme")), QVariant(1));
}

// The settings files hold these numbers, so reordering the members would change the meaning of
// files that already exist.
TEST(SettingsEnumerations, MembersHaveTheStoredNumbers)
{
    EXPECT_EQ(static_cast<int>(ArchiveStyle::Compact), 2);
    EXPECT_EQ(static_cast<int>(BookmarkReminderMode::New), 1);
    EXPECT_EQ(static_cast<int>(TagsPopupLocation::Bottom), 2);
    EXPECT_EQ(static_cast<int>(ClearNewMode::Custom), 2);
    EXPECT_EQ(static_cast<int>(SessionMode::Always), 2);
    // Value 1 must also keep its name, which is looked up through Qt's enumeration data.
    EXPECT_STREQ(QMetaEnum::fromType<ClearNewMode>().valueToKey(1), "Web");
}

// Follows the path through its states: not stored, stored but equal to the default, stored
// elsewhere, and relative.
TEST(SettingsProfilePath, DefaultResetAndAStoredPath)
{
    auto store = std::make_shared<MemorySettingsStore>();
    auto files = std::make_shared<MemoryFiles>();
    SettingsService settings(store, files, nullptr);
    QSignalSpy changed(&settings, &SettingsService::profilesPathLocationChanged);
    const QString defaultPath = QStringLiteral("/memory/roaming/Profiles.json");
    EXPECT_EQ(settings.profilesPathLocation(), defaultPath);

    // Nothing stored, or the default itself: the reset does nothing.
    settings.resetProfilesLocation();
    store->local.insert(QStringLiteral("ProfilesPathLocation"), defaultPath);
    // Taken after the direct insert, so the comparison covers the reset that follows. The signal
    // count below covers both resets.
    const int saves = store->saves;
    settings.resetProfilesLocation();
    EXPECT_EQ(store->saves, saves);
    EXPECT_EQ(changed.count(), 0);

    store->local.insert(QStringLiteral("ProfilesPathLocation"), QStringLiteral("/elsewhere/Profiles.json"));
    EXPECT_EQ(settings.profilesPathLocation(), QStringLiteral("/elsewhere/Profiles.json"));
    settings.resetProfilesLocation();
    // A reset removes the key instead of storing the default path, so the getter falls back on its
    // own.
    EXPECT_FALSE(store->local.contains(QStringLiteral("ProfilesPathLocation")));
    EXPECT_EQ(changed.count(), 1);

    // A relative path would follow the working folder; it is not taken.
    store->local.insert(QStringLiteral("ProfilesPathLocation"), QStringLiteral("Profiles.json"));
    EXPECT_EQ(settings.profilesPathLocation(), defaultPath);
}

// Unlike the settings in the table, this flag ignores a repeated value: two calls with false give
// one signal. It is not stored either, so the save count stays 0 and a new service starts with
// true.
TEST(SettingsFirstStartup, MemoryOnlyAndNotifiedWhenItChanges)
{
    auto store = std::make_shared<MemorySettingsStore>();
    SettingsService settings(store, nullptr, nullptr);
    QSignalSpy changed(&settings, &SettingsService::firstStartupChanged);
    EXPECT_TRUE(settings.firstStartup());
    settings.setFirstStartup(false);
    settings.setFirstStartup(false);
    EXPECT_FALSE(settings.firstStartup());
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(store->saves, 0);
}

} // namespace

#include "SettingsPropertiesTest.moc"

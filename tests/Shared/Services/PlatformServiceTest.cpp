/*
 * Checks the platform service's registries through StubPlatformService: a dialog, page or
 * transition kind is mapped to a class, and later requests build instances of it from a list of
 * variants, while symbols are stored as values. A test maps what it needs on its own service
 * first, then creates objects and inspects them. The exception type tells the failures apart:
 * nothing mapped, mapped twice, arguments that fit no constructor, or a class that is not the
 * requested type. The small classes ahead of the tests keep their constructor arguments for
 * comparison, and a global counter reveals dialogs that were left alive.
 */
#include "Shared/Services/DuplicateKeyError.h"
#include "Shared/Services/ICreateProfileDialog.h"
#include "Shared/Services/IProgressConflictDialog.h"
#include "Shared/Services/InvalidCastError.h"
#include "Shared/Services/KeyNotFoundError.h"
#include "Shared/Services/MissingMemberError.h"
#include "Shared/Services/StubPlatformService.h"
#include "tests/Support/Async.h"

#include <QMetaEnum>
#include <QUrl>
#include <gtest/gtest.h>

#include <limits>

using namespace Tavrel::Shared;
using namespace Tavrel::Shared::Models;
using namespace Tavrel::Shared::Services;
using namespace Tavrel::Testing;

namespace {

// Number of counted dialogs alive now. It is shared by all tests of the process, so each test has
// to let go of its dialogs before it ends, or a later comparison with 0 fails.
int g_liveDialogs = 0;

// Base that ties the counter to an object's lifetime. Copying is deleted because an implicit copy
// constructor would not count up, while the copy's destructor would still count down.
class CountedDialog
{
public:
    CountedDialog() { ++g_liveDialogs; }
    CountedDialog(const CountedDialog &) = delete;
    ~CountedDialog() { --g_liveDialogs; }
};

// Dialog with a single flag as its constructor argument. The members are public so that tests can
// read what the constructor received.
class ProfileDialog : public ICreateProfileDialog, CountedDialog
{
public:
    explicit ProfileDialog(bool editing) : m_editing(editing) {}

    QCoro::Task<IDialogResult> showAsync(QObject *) override { co_return IDialogResult::Primary; }
    [[nodiscard]] QString name() const override { return m_name; }
    void setName(const QString &name) override { m_name = name; }
    [[nodiscard]] QString address() const override { return {}; }
    void setAddress(const QString &) override {}
    [[nodiscard]] QString apiKey() const override { return {}; }
    void setApiKey(const QString &) override {}
    [[nodiscard]] bool integration() const override { return false; }
    void setIntegration(bool) override {}

    bool m_editing;
    QString m_name;
};

// Takes three integers of the same type, so only their values can show whether the arguments
// arrived in order.
class ConflictDialog : public IProgressConflictDialog, CountedDialog
{
public:
    ConflictDialog(int local, int remote, int pages) : m_local(local), m_remote(remote), m_pages(pages) {}

    QCoro::Task<IDialogResult> showAsync(QObject *) override { co_return IDialogResult::Primary; }
    [[nodiscard]] int choice() const override { return 1; }

    int m_local;
    int m_remote;
    int m_pages;
};

class CategoryDialog : public IDialog, CountedDialog
{
public:
    CategoryDialog(QString id, QString title) : m_id(std::move(id)), m_title(std::move(title)) {}
    QCoro::Task<IDialogResult> showAsync(QObject *) override { co_return IDialogResult::None; }

    QString m_id;
    QString m_title;
};

// Has a 64-bit and a floating-point parameter for the number conversions. It does not derive from
// CountedDialog and so never affects g_liveDialogs.
class SizedDialog : public IDialog
{
public:
    SizedDialog(qint64 bytes, double ratio) : m_bytes(bytes), m_ratio(ratio) {}
    QCoro::Task<IDialogResult> showAsync(QObject *) override { co_return IDialogResult::None; }

    qint64 m_bytes;
    double m_ratio;
};

// Each of the three constructors leaves a different text in m_form, which tells a test which one
// was chosen. The owner is only remembered for comparison and is not made the QObject parent, so
// it does not delete the page.
class HostPage : public QObject
{
    Q_OBJECT
public:
    HostPage() : m_form(QStringLiteral("empty")) {}
    explicit HostPage(const QString &query) : m_form(QStringLiteral("query ") + query) {}
    HostPage(int tab, QObject *owner) : m_form(QStringLiteral("tab %1").arg(tab)), m_owner(owner) {}

    QString m_form;
    QObject *m_owner = nullptr;
};

// Q_OBJECT gives the class a meta-object of its own, without which qobject_cast could not tell it
// from other QObjects. Since the class is declared in a source file, the generated .moc has to be
// included at the end.
class DrillIn : public QObject
{
    Q_OBJECT
};

// A second transition class, unrelated to DrillIn, for requests and mappings that name the wrong
// type.
class Suppressed : public QObject
{
    Q_OBJECT
};

TEST(StubPlatformService, AnswersWithoutShowingAnything)
{
    StubPlatformService platform;
    platform.init();

    EXPECT_EQ(runTask(platform.openGenericDialog(QStringLiteral("Title"), QStringLiteral("Yes"), QStringLiteral("No"),
                                                 QStringLiteral("Cancel"), QStringLiteral("Content"))),
              IDialogResult::None);
    EXPECT_EQ(runTask(platform.openDialog(Dialog::ServerProfile, {true})), IDialogResult::None);
    EXPECT_EQ(runTask(platform.showDialog(std::make_shared<ProfileDialog>(false))), IDialogResult::None);
    // The stub has no texts, so the key itself comes back.
    EXPECT_EQ(platform.getLocalizedString(QStringLiteral("Pages/LoadingPage/NoConnection")),
              QStringLiteral("Pages/LoadingPage/NoConnection"));
    EXPECT_FALSE(runTask(platform.openInBrowser(QUrl(QStringLiteral("http://127.0.0.1/")))));
    EXPECT_EQ(platform.version().toString(), QStringLiteral("0.0.0.0"));
    EXPECT_FALSE(platform.animationsEnabled());
    // The single permit is free after the dialog calls above, so none of them has kept the lock.
    EXPECT_EQ(platform.dialogLock().availableCount(), 1);
}

TEST(StubPlatformService, CreatingAnyKindOrSymbolRaisesKeyNotFound)
{
    StubPlatformService platform;
    const QMetaEnum dialogs = QMetaEnum::fromType<Dialog>();
    // The kinds come from the enumeration's meta-object, so a kind added later is covered without
    // touching this test.
    for (int i = 0; i < dialogs.keyCount(); ++i) {
        SCOPED_TRACE(dialogs.key(i));
        EXPECT_THROW((void)platform.createDialog<IDialog>(static_cast<Dialog>(dialogs.value(i))), KeyNotFoundError);
    }
    EXPECT_THROW((void)platform.createTransition<QObject>(PagesTransition::DrillIn), KeyNotFoundError);
    EXPECT_THROW((void)platform.createPage(Pages::Loading), KeyNotFoundError);
    EXPECT_THROW((void)platform.symbol(Symbol::Favorite), KeyNotFoundError);

    // The loop above already requires the exception for this kind, so here only the text matters:
    // it has to name the kind that was asked for.
    try {
        (void)platform.createDialog<IDialog>(Dialog::Markdown);
    } catch (const KeyNotFoundError &error) {
        EXPECT_NE(std::string(error.what()).find("Dialog::Markdown"), std::string::npos) << error.what();
    }
}

TEST(PlatformServiceMaps, CreatesTheMappedClassWithItsArguments)
{
    StubPlatformService platform;
    // The types after the class spell out the constructor's parameters. They are what the variants
    // of a later createDialog() call are matched against.
    platform.mapDialogToType<ProfileDialog, bool>(Dialog::ServerProfile);
    platform.mapDialogToType<ConflictDialog, int, int, int>(Dialog::ProgressConflict);
    platform.mapDialogToType<CategoryDialog, QString, QString>(Dialog::CategoryArchive);

    // The pointer is held until the end of the test, so a later dialog can't reuse its address and
    // the last comparison is meaningful.
    const auto profile = platform.createDialog<ICreateProfileDialog>(Dialog::ServerProfile, {true});
    EXPECT_TRUE(std::dynamic_pointer_cast<ProfileDialog>(profile)->m_editing);

    // Three different values, so that swapped arguments would show: 5, 9 and 20 have to arrive as
    // local, remote and pages.
    const auto conflict = platform.createDialog<IProgressConflictDialog>(Dialog::ProgressConflict, {5, 9, 20});
    const auto *concrete = dynamic_cast<ConflictDialog *>(conflict.get());
    ASSERT_NE(concrete, nullptr);
    EXPECT_EQ(concrete->m_local, 5);
    EXPECT_EQ(concrete->m_remote, 9);
    EXPECT_EQ(concrete->m_pages, 20);

    const auto category = std::dynamic_pointer_cast<CategoryDialog>(platform.createDialog<IDialog>(
        Dialog::CategoryArchive, {QStringLiteral("abc123"), QStringLiteral("A title")}));
    ASSERT_NE(category, nullptr);
    EXPECT_EQ(category->m_id, QStringLiteral("abc123"));
    EXPECT_EQ(category->m_title, QStringLiteral("A title"));

    // Every creation is a new instance.
    EXPECT_NE(platform.createDialog<IDialog>(Dialog::ServerProfile, {false}), profile);
}

TEST(PlatformServiceMaps, ArgumentsThatFitNoConstructorRaiseMissingMember)
{
    StubPlatformService platform;
    platform.mapDialogToType<ConflictDialog, int, int, int>(Dialog::ProgressConflict);
    platform.mapDialogToType<ProfileDialog, bool>(Dialog::ServerProfile);
    platform.mapDialogToType<SizedDialog, qint64, double>(Dialog::ThumbnailPicker);

    struct Case
    {
        const char *what;
        Dialog kind;
        QVariantList arguments;
    };
    // Matching is stricter than C++'s own conversions: a flag is no integer, 3.5 is not cut to 3,
    // and text is not parsed. A 64-bit number is judged by its value, so 1 << 40 is refused for an
    // int parameter because it does not fit in 32 bits.
    const Case cases[] = {
        {"too few", Dialog::ProgressConflict, {1, 2}},
        {"too many", Dialog::ProgressConflict, {1, 2, 3, 4}},
        {"none at all", Dialog::ProgressConflict, {}},
        {"a text for a number", Dialog::ProgressConflict, {1, 2, QStringLiteral("3")}},
        {"a fraction for an integer", Dialog::ProgressConflict, {1, 2, 3.5}},
        {"a flag for an integer", Dialog::ProgressConflict, {true, 2, 3}},
        {"a 64-bit number beyond 32 bits", Dialog::ProgressConflict, {1, 2, qint64(1) << 40}},
        {"a null for an integer", Dialog::ProgressConflict, {1, QVariant(), 3}},
        {"a number for a flag", Dialog::ServerProfile, {1}},
        {"a text for a flag", Dialog::ServerProfile, {QStringLiteral("true")}},
        {"a text for a fraction", Dialog::ThumbnailPicker, {5, QStringLiteral("0.5")}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_THROW((void)platform.createDialog<IDialog>(c.kind, c.arguments), MissingMemberError);
    }
    // None of the refused calls may leave a dialog behind.
    EXPECT_EQ(g_liveDialogs, 0);

    // The message has to name the class and the types that were passed, so {1, "2"} is reported as
    // (int, QString).
    try {
        (void)platform.createDialog<IDialog>(Dialog::ProgressConflict, {1, QStringLiteral("2")});
    } catch (const MissingMemberError &error) {
        const std::string message = error.what();
        EXPECT_NE(message.find("ConflictDialog"), std::string::npos) << message;
        EXPECT_NE(message.find("(int, QString)"), std::string::npos) << message;
    }
}

TEST(PlatformServiceMaps, LosslessNumbersFitWiderParameters)
{
    StubPlatformService platform;
    platform.mapDialogToType<SizedDialog, qint64, double>(Dialog::ThumbnailPicker);
    platform.mapDialogToType<ConflictDialog, int, int, int>(Dialog::ProgressConflict);

    // Both arguments are plain ints: 7 widens to qint64 and 2 becomes 2.0, neither losing
    // anything.
    const auto sized = std::dynamic_pointer_cast<SizedDialog>(
        platform.createDialog<IDialog>(Dialog::ThumbnailPicker, {7, 2}));
    ASSERT_NE(sized, nullptr);
    EXPECT_EQ(sized->m_bytes, 7);
    EXPECT_EQ(sized->m_ratio, 2.0);

    // This direction narrows, yet it is accepted because each value fits an int. The type alone
    // does not decide.
    const auto conflict = std::dynamic_pointer_cast<ConflictDialog>(
        platform.createDialog<IDialog>(Dialog::ProgressConflict, {qint64(1), uint(2), qint64(3)}));
    ASSERT_NE(conflict, nullptr);
    EXPECT_EQ(conflict->m_remote, 2);
}

TEST(PlatformServiceMaps, MappingAKindTwiceRaisesAndKeepsTheFirst)
{
    StubPlatformService platform;
    platform.mapDialogToType<ProfileDialog, bool>(Dialog::ServerProfile);
    // The extra parentheses keep the commas of the template arguments from splitting the macro's
    // arguments.
    EXPECT_THROW((platform.mapDialogToType<ConflictDialog, int, int, int>(Dialog::ServerProfile)), DuplicateKeyError);
    // Repeating the very same mapping is refused as well.
    EXPECT_THROW((platform.mapDialogToType<ProfileDialog, bool>(Dialog::ServerProfile)), DuplicateKeyError);

    EXPECT_NE(std::dynamic_pointer_cast<ProfileDialog>(platform.createDialog<IDialog>(Dialog::ServerProfile, {true})),
              nullptr);
    // Three integers would fit ConflictDialog, so this failure shows that the refused mapping did
    // not leave its constructor behind.
    EXPECT_THROW((void)platform.createDialog<IDialog>(Dialog::ServerProfile, {1, 2, 3}), MissingMemberError);

    platform.mapTransitionToType<DrillIn>(PagesTransition::DrillIn);
    EXPECT_THROW(platform.mapTransitionToType<Suppressed>(PagesTransition::DrillIn), DuplicateKeyError);
    EXPECT_NE(platform.createTransition<DrillIn>(PagesTransition::DrillIn), nullptr);

    platform.addSymbol(Symbol::Favorite, QStringLiteral("\uE113"));
    EXPECT_THROW(platform.addSymbol(Symbol::Favorite, QStringLiteral("other")), DuplicateKeyError);
    // The refused second value must not replace the first.
    EXPECT_EQ(platform.symbol(Symbol::Favorite).toString(), QStringLiteral("\uE113"));
}

TEST(PlatformServiceMaps, AskingForATypeTheClassIsNotRaisesACastError)
{
    StubPlatformService platform;
    platform.mapDialogToType<ProfileDialog, bool>(Dialog::ServerProfile);
    platform.mapTransitionToType<DrillIn>(PagesTransition::DrillIn);

    // The mapped class is built from fitting arguments before its type is compared with the
    // requested one, so a dialog does exist for a moment.
    EXPECT_THROW((void)platform.createDialog<IProgressConflictDialog>(Dialog::ServerProfile, {true}), InvalidCastError);
    // The instance that was made for nothing is gone again.
    EXPECT_EQ(g_liveDialogs, 0);
    EXPECT_THROW((void)platform.createTransition<Suppressed>(PagesTransition::DrillIn), InvalidCastError);
}

TEST(PlatformServiceMaps, TransitionsAreNewEachTime)
{
    StubPlatformService platform;
    platform.mapTransitionToType<DrillIn>(PagesTransition::DrillIn);
    platform.mapTransitionToType<Suppressed>(PagesTransition::None);

    // Both results stay alive together, so the different addresses prove two instances. One is
    // requested as the base class and one as its own class, and both requests are valid.
    const auto first = platform.createTransition<QObject>(PagesTransition::DrillIn);
    const auto second = platform.createTransition<DrillIn>(PagesTransition::DrillIn);
    EXPECT_NE(first, second);
    EXPECT_NE(qobject_cast<DrillIn *>(first.get()), nullptr);
    EXPECT_NE(platform.createTransition<Suppressed>(PagesTransition::None), nullptr);
}

TEST(PlatformServiceMaps, PicksTheConstructorThatFitsTheArguments)
{
    StubPlatformService platform;
    // One mapping can list several constructors. The number and types of the arguments then decide
    // which one runs, with Constructor<> standing for the one without parameters.
    platform.mapPageToType<HostPage, Constructor<>, Constructor<QString>, Constructor<int, QObject *>>(Pages::HostTab);

    QObject owner;
    // Its variant holds a DrillIn pointer, which has to be accepted where the constructor asks for
    // a QObject pointer.
    DrillIn derivedOwner;
    struct Case
    {
        const char *what;
        QVariantList arguments;
        QString form;
        QObject *owner;
    };
    // A null pointer fits the object parameter, so {5, nullptr} gives "tab 5" without an owner.
    // That differs from an empty variant passed for an integer, which is refused.
    const Case cases[] = {
        {"no arguments", {}, QStringLiteral("empty"), nullptr},
        {"a text", {QStringLiteral("artist:x")}, QStringLiteral("query artist:x"), nullptr},
        {"a number and an object", {3, QVariant::fromValue(&owner)}, QStringLiteral("tab 3"), &owner},
        {"a derived object", {4, QVariant::fromValue(&derivedOwner)}, QStringLiteral("tab 4"), &derivedOwner},
        {"a null pointer", {5, QVariant::fromValue(nullptr)}, QStringLiteral("tab 5"), nullptr},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const auto page = platform.createPage<HostPage>(Pages::HostTab, c.arguments);
        EXPECT_EQ(page->m_form, c.form);
        EXPECT_EQ(page->m_owner, c.owner);
    }
    // The count fits the two-parameter constructor and 3 fits its first parameter, but text is no
    // object, so no constructor is left.
    EXPECT_THROW((void)platform.createPage(Pages::HostTab, {3, QStringLiteral("not an object")}), MissingMemberError);
}

} // namespace

#include "PlatformServiceTest.moc"

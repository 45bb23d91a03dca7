/*
 * Checks the profile dialog's rules on the object itself, with no window: which edits enable the
 * primary button, which complaint appears, which signals fire and what a new or filled dialog
 * holds. The table-driven part replays a list of edits on a fresh dialog and looks at its state
 * only after the last one, so the order of the edits is part of each case. The expected complaint
 * is looked up in the resource table, and its English text is compared as well where the table has
 * the key. The last test makes the dialog through a kind map and fills it through its interface.
 */
#include "Shared/Models/Enums.h"
#include "Shared/Services/ICreateProfileDialog.h"
#include "Shared/Services/KindTypeMap.h"
#include "Ui/Resources/ResourceLoader.h"
#include "Ui/Views/Dialogs/ServerProfileDialog.h"

#include <QSignalSpy>
#include <gtest/gtest.h>

#include <memory>
#include <ostream>
#include <vector>

namespace Tavrel::Testing {
namespace {

using Shared::Models::Dialog;
using Ui::Resources::ResourceLoader;
using Ui::Views::Dialogs::ServerProfileDialog;

enum class Field { Name, Address, Key };

// One step of a case: which setter to call and the UTF-8 text to hand it. An empty text is a real
// edit that clears the field, not a skipped step.
struct Edit
{
    Field field;
    const char *text;
};

// A key of the "Dialogs" table with the English text it must carry.
struct Complaint
{
    const char *key;
    const char *english;
};

// A null key stands for no complaint. The test returns on it before it reads the English text, so
// that null is never converted.
constexpr Complaint noComplaint{nullptr, nullptr};
constexpr Complaint noName{ServerProfileDialog::errorNoNameKey, "Empty Profile Name"};
constexpr Complaint noAddress{ServerProfileDialog::errorNoAddressKey, "Empty Server Address"};
constexpr Complaint badAddress{ServerProfileDialog::errorInvalidAddressKey, "Invalid Server Address"};

struct ValidationCase
{
    // Becomes the last part of the test's name, so it must be unique in the table and hold only
    // characters GoogleTest accepts there.
    const char *name;
    // Applied in this order to one dialog.
    std::vector<Edit> edits;
    bool primaryEnabled;
    Complaint complaint;
};

// GoogleTest finds this by the row's namespace, so it must stay beside the type. Without it a
// failure would print the row as raw bytes.
void PrintTo(const ValidationCase &row, std::ostream *out)
{
    *out << row.name;
}

void apply(ServerProfileDialog &dialog, const Edit &edit)
{
    const QString text = QString::fromUtf8(edit.text);
    // There is no default branch, so a compiler that warns about unhandled enumerators points here
    // when a field is added.
    switch (edit.field) {
    case Field::Name:
        dialog.setName(text);
        break;
    case Field::Address:
        dialog.setAddress(text);
        break;
    case Field::Key:
        dialog.setApiKey(text);
        break;
    }
}

class ServerProfileValidation : public ::testing::TestWithParam<ValidationCase>
{
};

TEST_P(ServerProfileValidation, EachChangeChecksTheProfileAsTheChangedFieldSays)
{
    ServerProfileDialog dialog(false);
    for (const Edit &edit : GetParam().edits)
        apply(dialog, edit);

    EXPECT_EQ(dialog.primaryButtonEnabled(), GetParam().primaryEnabled);
    const Complaint complaint = GetParam().complaint;
    if (!complaint.key) {
        // Qt compares a null and an empty string as equal, so either one passes as no error.
        EXPECT_EQ(dialog.error(), QString());
        return;
    }
    const ResourceLoader &table = ResourceLoader::getForCurrentView(QStringLiteral("Dialogs"));
    const QString key = QString::fromLatin1(complaint.key);
    EXPECT_EQ(dialog.error(), table.getString(key));
    // The lookup above must match in any case. The English wording is compared only when the table
    // really holds the key.
    if (table.contains(key)) {
        EXPECT_EQ(dialog.error(), QString::fromUtf8(complaint.english));
    }
}

INSTANTIATE_TEST_SUITE_P(
    ServerProfileDialog, ServerProfileValidation,
    ::testing::Values(
        ValidationCase{"NewDialog", {}, false, noComplaint},
        ValidationCase{"NameWhileTheAddressIsStillTheScheme", {{Field::Name, "Home"}}, false, noComplaint},
        ValidationCase{"SchemeAloneAfterAName",
                       {{Field::Name, "Home"}, {Field::Address, "http://nas:3000"}, {Field::Address, "http://"}},
                       false, badAddress},
        ValidationCase{"ClearedAddress", {{Field::Name, "Home"}, {Field::Address, ""}}, false, noAddress},
        ValidationCase{"ClearedNameWithAValidAddress",
                       {{Field::Address, "http://nas:3000"}, {Field::Name, "Home"}, {Field::Name, ""}}, false, noName},
        ValidationCase{"SchemeHostPortAndName", {{Field::Name, "Home"}, {Field::Address, "http://nas:3000"}}, true,
                       noComplaint},
        ValidationCase{"AddressFirstThenName", {{Field::Address, "https://lrr.example.org/"}, {Field::Name, "Home"}},
                       true, noComplaint},
        ValidationCase{"AnEmptyKeyIsAllowed",
                       {{Field::Name, "Home"}, {Field::Address, "http://nas:3000"}, {Field::Key, "k"}, {Field::Key, ""}},
                       true, noComplaint},
        ValidationCase{"IPv6Loopback", {{Field::Name, "Home"}, {Field::Address, "http://[::1]:3000/"}}, true,
                       noComplaint},
        ValidationCase{"ValidAddressWithoutAName", {{Field::Address, "http://nas:3000"}}, false, noComplaint},
        // A name typed after a bad address clears the complaint: only the changed field speaks.
        ValidationCase{"NameAfterABadAddress", {{Field::Address, "http://"}, {Field::Address, "nas"},
                                                {Field::Name, "Home"}},
                       false, noComplaint},
        ValidationCase{"NoScheme", {{Field::Name, "Home"}, {Field::Address, "nas:3000"}}, false, badAddress},
        ValidationCase{"BareHostAndPort", {{Field::Name, "Home"}, {Field::Address, "192.168.1.2:3000"}}, false,
                       badAddress},
        ValidationCase{"SpaceInTheHost", {{Field::Name, "Home"}, {Field::Address, "http://my nas:3000"}}, false,
                       badAddress},
        ValidationCase{"StrayPercentSign", {{Field::Name, "Home"}, {Field::Address, "http://nas:3000/%zz"}}, false,
                       badAddress},
        ValidationCase{"NoHost", {{Field::Name, "Home"}, {Field::Address, "file:///srv/lrr"}}, false, badAddress}),
    [](const ::testing::TestParamInfo<ValidationCase> &row) { return std::string(row.param.name); });

TEST(ServerProfileDialogTest, ANewDialogOffersAddAndAnEditedOneSave)
{
    const ServerProfileDialog created(false);
    EXPECT_EQ(created.title(), ResourceLoader::lookUp(QStringLiteral("Dialogs/ServerProfile/Dialog/Title")));
    EXPECT_EQ(created.primaryButtonText(),
              ResourceLoader::lookUp(QStringLiteral("Dialogs/ServerProfile/Dialog/PrimaryButtonText")));
    EXPECT_EQ(created.closeButtonText(),
              ResourceLoader::lookUp(QStringLiteral("Dialogs/ServerProfile/Dialog/CloseButtonText")));
    EXPECT_EQ(created.secondaryButtonText(), QString());
    EXPECT_EQ(created.address(), QStringLiteral("http://"));
    EXPECT_EQ(created.name(), QString());
    EXPECT_EQ(created.apiKey(), QString());
    EXPECT_FALSE(created.integration());

    const ServerProfileDialog edited(true);
    EXPECT_EQ(edited.primaryButtonText(), ResourceLoader::lookUp(QStringLiteral("Generic/Save")));
    // The flag changes the button's text but fills in nothing: the name is still empty, so Save
    // stays off until the caller has set the fields.
    EXPECT_FALSE(edited.primaryButtonEnabled());
}

// The settings page fills the dialog in this order before it shows it; a stored profile opens ready to save.
TEST(ServerProfileDialogTest, FillingItAsTheEditorDoesEndsEnabledAndKeepsEveryValue)
{
    ServerProfileDialog dialog(true);
    // Both spies are attached before the first setter, so they count everything the filling sends.
    QSignalSpy enabled(&dialog, &ServerProfileDialog::primaryButtonEnabledChanged);
    QSignalSpy errors(&dialog, &ServerProfileDialog::errorChanged);
    dialog.setName(QStringLiteral("Home"));
    dialog.setAddress(QStringLiteral("http://nas:3000/"));
    dialog.setApiKey(QStringLiteral("secret"));
    dialog.setIntegration(true);

    EXPECT_TRUE(dialog.primaryButtonEnabled());
    // The button starts off, stays off after the name because the address is still the bare
    // scheme, and turns on with the address. The key and the integration flag leave it on, so
    // there is one change in all.
    EXPECT_EQ(enabled.count(), 1);
    EXPECT_EQ(errors.count(), 0) << "the editor's filling never shows a complaint";
    EXPECT_EQ(dialog.name(), QStringLiteral("Home"));
    EXPECT_EQ(dialog.address(), QStringLiteral("http://nas:3000/"));
    EXPECT_EQ(dialog.apiKey(), QStringLiteral("secret"));
    EXPECT_TRUE(dialog.integration());
}

TEST(ServerProfileDialogTest, SettingTheSameTextAgainNeitherNotifiesNorChecks)
{
    ServerProfileDialog dialog(false);
    // The first round runs before the spies exist, so its own signals are not counted. It leaves
    // the dialog with a name and with the complaint about the empty address.
    dialog.setName(QStringLiteral("Home"));
    dialog.setAddress(QStringLiteral(""));
    QSignalSpy names(&dialog, &ServerProfileDialog::nameChanged);
    QSignalSpy addresses(&dialog, &ServerProfileDialog::addressChanged);
    QSignalSpy errors(&dialog, &ServerProfileDialog::errorChanged);

    dialog.setName(QStringLiteral("Home"));
    dialog.setAddress(QStringLiteral(""));

    EXPECT_EQ(names.count(), 0);
    EXPECT_EQ(addresses.count(), 0);
    EXPECT_EQ(errors.count(), 0);
    EXPECT_FALSE(dialog.error().isEmpty()) << "the complaint about the empty address stays";
}

// The platform service makes the dialog by kind and the settings page asks it for the profile dialog's face.
TEST(ServerProfileDialogTest, TheDialogMapHandsItOutAsTheProfileDialogTheSettingsPageAsksFor)
{
    Shared::Services::KindTypeMap<Dialog, Shared::Services::IDialog> dialogs(QStringLiteral("dialog"));
    // The bool names the constructor argument that create() fills from its list of variants.
    // QVariant(true) below thus makes an editing dialog, which the Save text confirms.
    dialogs.map<ServerProfileDialog, bool>(Dialog::ServerProfile);

    const auto profileDialog =
        dialogs.create<Shared::Services::ICreateProfileDialog>(Dialog::ServerProfile, {QVariant(true)});
    ASSERT_NE(profileDialog, nullptr);
    // A second view of the same object, which stays owned by profileDialog.
    auto *dialog = dynamic_cast<ServerProfileDialog *>(profileDialog.get());
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->primaryButtonText(), ResourceLoader::lookUp(QStringLiteral("Generic/Save")));

    // Set through the interface and read back through the concrete type, to show that the
    // interface reaches the same state and checks.
    profileDialog->setName(QStringLiteral("Home"));
    profileDialog->setAddress(QStringLiteral("http://nas:3000"));
    EXPECT_TRUE(dialog->primaryButtonEnabled());
}

} // namespace
} // namespace Tavrel::Testing

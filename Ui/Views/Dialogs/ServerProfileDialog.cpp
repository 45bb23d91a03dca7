#include "Ui/Views/Dialogs/ServerProfileDialog.h"

#include "Ui/Resources/ModuleUrl.h"
#include "Ui/Resources/ResourceLoader.h"

#include <QUrl>

namespace Tavrel::Ui::Views::Dialogs {

using Resources::ResourceLoader;

// Each change of the name or the address checks the profile again: the error is cleared first, the field
// that changed says what is wrong with it, and the other field only decides whether the profile is complete
// (it shows no message of its own, so typing a name while the address is still "http://" stays quiet). The
// primary button follows the outcome.
ServerProfileDialog::ServerProfileDialog(bool edit)
{
    setTitle(ResourceLoader::lookUp(QStringLiteral("Dialogs/ServerProfile/Dialog/Title")));
    setPrimaryButtonText(edit ? ResourceLoader::lookUp(QStringLiteral("Generic/Save"))
                              : ResourceLoader::lookUp(QStringLiteral("Dialogs/ServerProfile/Dialog/PrimaryButtonText")));
    setCloseButtonText(ResourceLoader::lookUp(QStringLiteral("Dialogs/ServerProfile/Dialog/CloseButtonText")));
    setPrimaryButtonEnabled(false);
    // Put in before any check runs: a new dialog opens without a complaint.
    m_address = QStringLiteral("http://");
}

ServerProfileDialog::~ServerProfileDialog() = default;

QUrl ServerProfileDialog::view() const
{
    return Resources::moduleUrl(QStringLiteral("Views/Dialogs/ServerProfileDialogView.qml"));
}

void ServerProfileDialog::setName(const QString &name)
{
    if (m_name == name)
        return;
    m_name = name;
    Q_EMIT nameChanged();
    nameEdited();
}

void ServerProfileDialog::setAddress(const QString &address)
{
    if (m_address == address)
        return;
    m_address = address;
    Q_EMIT addressChanged();
    addressEdited();
}

void ServerProfileDialog::setApiKey(const QString &apiKey)
{
    if (m_apiKey == apiKey)
        return;
    m_apiKey = apiKey;
    Q_EMIT apiKeyChanged();
}

bool ServerProfileDialog::validateProfileName() const
{
    return !m_name.isEmpty();
}

bool ServerProfileDialog::validateServerAddress() const
{
    return isWellFormedAddress(m_address);
}

bool ServerProfileDialog::isWellFormedAddress(const QString &address)
{
    if (address.isEmpty())
        return false;
    // Strict parsing refuses what a lenient one would quietly repair (spaces, stray percent signs); the text is
    // used as written, so it must be right as written.
    const QUrl url(address, QUrl::StrictMode);
    return url.isValid() && !url.isRelative() && !url.scheme().isEmpty() && !url.host().isEmpty();
}

void ServerProfileDialog::nameEdited()
{
    setError(QString());
    bool valid = false;
    if (m_name.isEmpty())
        setError(dialogText(errorNoNameKey));
    else
        valid = validateServerAddress();
    setPrimaryButtonEnabled(valid);
}

void ServerProfileDialog::addressEdited()
{
    setError(QString());
    bool valid = false;
    if (m_address.isEmpty())
        setError(dialogText(errorNoAddressKey));
    else if (!isWellFormedAddress(m_address))
        setError(dialogText(errorInvalidAddressKey));
    else
        valid = validateProfileName();
    setPrimaryButtonEnabled(valid);
}

void ServerProfileDialog::setError(const QString &error)
{
    if (m_error == error)
        return;
    m_error = error;
    Q_EMIT errorChanged();
}

QString ServerProfileDialog::dialogText(const char *key)
{
    return ResourceLoader::getForCurrentView(QStringLiteral("Dialogs")).getString(QString::fromLatin1(key));
}

} // namespace Tavrel::Ui::Views::Dialogs

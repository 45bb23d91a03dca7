#pragma once

#include "Shared/Services/ICreateProfileDialog.h"
#include "Ui/Views/Dialogs/ContentDialog.h"

#include <QString>

namespace Tavrel::Ui::Views::Dialogs {

// The dialog in which the user enters a new server profile or edits one: a name, the server's address and an
// optional API key, checked while the user types. The settings page fills it when editing and reads it back
// after a Primary answer; the integration flag travels with the texts and is never shown.
class ServerProfileDialog : public Tavrel::Ui::Views::Dialogs::ContentDialog,
                            public Tavrel::Shared::Services::ICreateProfileDialog
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("dialogs are created by the platform service")
    Q_PROPERTY(QString name READ name WRITE setName NOTIFY nameChanged)
    Q_PROPERTY(QString address READ address WRITE setAddress NOTIFY addressChanged)
    Q_PROPERTY(QString apiKey READ apiKey WRITE setApiKey NOTIFY apiKeyChanged)
    // The current complaint about the name or the address, "" for none.
    Q_PROPERTY(QString error READ error NOTIFY errorChanged)

public:
    explicit ServerProfileDialog(bool edit = false);
    ~ServerProfileDialog() override;

    [[nodiscard]] QUrl view() const override;

    [[nodiscard]] QString name() const override { return m_name; }
    // A different name is checked at once (see the class notes in the source).
    void setName(const QString &name) override;
    [[nodiscard]] QString address() const override { return m_address; }
    void setAddress(const QString &address) override;
    [[nodiscard]] QString apiKey() const override { return m_apiKey; }
    // The key is never checked: a server without a password needs none.
    void setApiKey(const QString &apiKey) override;
    [[nodiscard]] bool integration() const override { return m_integration; }
    void setIntegration(bool integration) override { m_integration = integration; }
    [[nodiscard]] QString error() const { return m_error; }

    [[nodiscard]] bool validateProfileName() const;
    // Not empty, absolute, and well formed as written: a scheme and a host, nothing that needs escaping.
    [[nodiscard]] bool validateServerAddress() const;
    [[nodiscard]] static bool isWellFormedAddress(const QString &address);

    // Keys of the "Dialogs" table for the error text.
    static constexpr const char *errorNoNameKey = "ServerProfile/ErrorNoName";
    static constexpr const char *errorNoAddressKey = "ServerProfile/ErrorNoAddress";
    static constexpr const char *errorInvalidAddressKey = "ServerProfile/ErrorInvalidAddress";

Q_SIGNALS:
    void nameChanged();
    void addressChanged();
    void apiKeyChanged();
    void errorChanged();

private:
    void nameEdited();
    void addressEdited();
    void setError(const QString &error);
    [[nodiscard]] static QString dialogText(const char *key);

    QString m_name;
    QString m_address;
    QString m_apiKey;
    QString m_error;
    bool m_integration = false;
};

} // namespace Tavrel::Ui::Views::Dialogs

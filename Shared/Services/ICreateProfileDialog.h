#pragma once

#include "Shared/Services/IDialog.h"

#include <QString>

namespace Tavrel::Shared::Services {

// The server-profile dialog as the settings page sees it: it writes the fields before showing it when a profile
// is edited, and reads them back after a Primary answer. The integration flag is carried, never shown.
// IDialog is a virtual base: the desktop's dialog classes reach it through their own dialog base as well.
class ICreateProfileDialog : public virtual IDialog
{
public:
    [[nodiscard]] virtual QString name() const = 0;
    virtual void setName(const QString &name) = 0;
    [[nodiscard]] virtual QString address() const = 0;
    virtual void setAddress(const QString &address) = 0;
    [[nodiscard]] virtual QString apiKey() const = 0;
    virtual void setApiKey(const QString &apiKey) = 0;
    [[nodiscard]] virtual bool integration() const = 0;
    virtual void setIntegration(bool integration) = 0;
};

} // namespace Tavrel::Shared::Services

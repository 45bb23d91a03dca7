#pragma once

#include "Ui/Views/Dialogs/ContentDialog.h"

#include <QString>

namespace Tavrel::Ui::Views::Dialogs {

class ServerProfileDialog : public Tavrel::Ui::Views::Dialogs::ContentDialog
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("dialogs are created by the platform service")

public:
    explicit ServerProfileDialog(bool edit);
};

} // namespace Tavrel::Ui::Views::Dialogs

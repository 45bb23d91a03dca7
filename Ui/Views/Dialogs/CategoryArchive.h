#pragma once

#include "Ui/Views/Dialogs/ContentDialog.h"

#include <QString>

namespace Tavrel::Ui::Views::Dialogs {

class CategoryArchive : public Tavrel::Ui::Views::Dialogs::ContentDialog
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("dialogs are created by the platform service")

public:
    explicit CategoryArchive(QString archiveId, QString title);
};

} // namespace Tavrel::Ui::Views::Dialogs

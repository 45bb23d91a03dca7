#include "Ui/Views/Dialogs/CategoryArchive.h"

namespace Tavrel::Ui::Views::Dialogs {

CategoryArchive::CategoryArchive(QString, QString)
{
}

} // namespace Tavrel::Ui::Views::Dialogs

#include "Ui/Views/Dialogs/ServerProfileDialog.h"

namespace Tavrel::Ui::Views::Dialogs {

ServerProfileDialog::ServerProfileDialog(bool)
{
}

} // namespace Tavrel::Ui::Views::Dialogs

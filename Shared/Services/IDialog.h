#pragma once

#include "Shared/Models/Enums.h"

#include <qcoro/qcorotask.h>

class QObject;

namespace Tavrel::Shared::Services {

// A dialog that the platform service creates and shows.
class IDialog
{
public:
    virtual ~IDialog() = default;

    // Shows the dialog over the given top-level window and answers with the button that closed it.
    virtual QCoro::Task<Models::IDialogResult> showAsync(QObject *topLevel) = 0;
};

} // namespace Tavrel::Shared::Services

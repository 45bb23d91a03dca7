#pragma once

#include "Shared/Services/IDialog.h"

namespace Tavrel::Shared::Services {

// The dialog that asks which reading progress to keep when the local and the server's progress differ.
class IProgressConflictDialog : public virtual IDialog
{
public:
    // After the dialog closed: 0 keeps the local progress, 1 takes the server's.
    [[nodiscard]] virtual int choice() const = 0;
};

} // namespace Tavrel::Shared::Services

#pragma once

#include "Shared/Services/IEntryPoint.h"

namespace Tavrel::Ui::Desktop {

// The program's one entry-point object: it marks the running program in the service container.
class DummyEntryPoint : public Shared::Services::IEntryPoint
{
};

} // namespace Tavrel::Ui::Desktop

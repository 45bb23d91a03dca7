#pragma once

#include "Shared/Services/Service.h"

#include <memory>

namespace Tavrel::Ui::Extensions {

// A service from the container, or null where there is none: outside the program (a view test without a
// container) a control then shows nothing and fades nothing instead of throwing from its constructor.
template<typename T>
[[nodiscard]] std::shared_ptr<T> resolveOrNull()
{
    try {
        return Shared::Services::Service::resolve<T>();
    } catch (...) {
        return nullptr;
    }
}

} // namespace Tavrel::Ui::Extensions

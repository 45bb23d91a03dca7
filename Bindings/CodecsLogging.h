#pragma once

#include <QLoggingCategory>

namespace Tavrel::Bindings {

// Why a codec refused a file, at debug level: the image library itself only reports that reading failed.
Q_DECLARE_LOGGING_CATEGORY(lcCodecs)

} // namespace Tavrel::Bindings

#include "Shared/Services/FileAccessError.h"

namespace Tavrel::Shared::Services {

FileAccessError::FileAccessError(const QString &path, const QString &reason)
    : std::runtime_error(QStringLiteral("%1: %2").arg(path, reason).toStdString())
    , m_path(path)
    , m_reason(reason)
{
}

} // namespace Tavrel::Shared::Services

#pragma once

#include <QString>

#include <stdexcept>

namespace Tavrel::Shared::Services {

// A file that could not be read or written through the files service. Raised out of the service's tasks, so a
// caller that co_awaits ReadFile or WriteFile catches it there.
class FileAccessError : public std::runtime_error
{
public:
    FileAccessError(const QString &path, const QString &reason);

    [[nodiscard]] const QString &path() const { return m_path; }
    [[nodiscard]] const QString &reason() const { return m_reason; }

private:
    QString m_path;
    QString m_reason;
};

} // namespace Tavrel::Shared::Services

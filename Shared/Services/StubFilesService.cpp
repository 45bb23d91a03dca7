/*
 * Paths, texts and modes are ignored, so reading a path just written still gives the empty text.
 */
#include "Shared/Services/StubFilesService.h"

namespace Tavrel::Shared::Services {

QString StubFilesService::localFolder() const
{
    return QString();
}

QString StubFilesService::roamingFolder() const
{
    return QString();
}

QCoro::Task<QString> StubFilesService::readFile(QString)
{
    co_return QString();
}

QCoro::Task<> StubFilesService::writeFile(QString, QString, FileMode)
{
    co_return;
}

} // namespace Tavrel::Shared::Services

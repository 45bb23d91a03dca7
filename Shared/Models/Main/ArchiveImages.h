#pragma once

#include "Shared/Models/Main/MinionJob.h"

#include <QString>
#include <QStringList>

namespace Tavrel::Shared::Models::Main {

// The page list of an archive: the server paths of its page images, in page order. Current servers send no job number
// with it.
class ArchiveImages : public MinionJob
{
public:
    QStringList pages;

    static const Json::Fields<ArchiveImages> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main

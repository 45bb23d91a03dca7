#pragma once

#include "Shared/Models/Main/GenericApiResult.h"

#include <QString>
#include <QStringList>

namespace Tavrel::Shared::Models::Main {

// The tankoubons an archive belongs to, by id.
class ArchiveTankoubons : public GenericApiResult
{
public:
    QStringList tankoubons;

    static const Json::Fields<ArchiveTankoubons> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main

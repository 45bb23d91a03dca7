#pragma once

#include "Shared/Models/Main/GenericApiResult.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// The answer to an archive deletion. Current servers give the full server-side path as the file name.
class DeleteArchiveResult : public GenericApiResult
{
public:
    QString id;
    QString filename;

    static const Json::Fields<DeleteArchiveResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main

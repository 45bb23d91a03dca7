#pragma once

#include "Shared/Services/IFilesService.h"

namespace Tavrel::Shared::Services {

// Files without a desktop: both folders are empty texts, every read yields the empty text, writes write nothing.
// So the core finds no profiles and no sessions.
class StubFilesService : public IFilesService
{
public:
    [[nodiscard]] QString localFolder() const override;
    [[nodiscard]] QString roamingFolder() const override;
    QCoro::Task<QString> readFile(QString path) override;
    QCoro::Task<> writeFile(QString path, QString text, FileMode mode = FileMode::Default) override;
};

} // namespace Tavrel::Shared::Services

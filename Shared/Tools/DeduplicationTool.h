#pragma once

#include "Shared/Models/Main/ArchiveHit.h"
#include "Shared/Tools/DeduplicationParameters.h"
#include "Shared/Tools/DeduplicatorStatus.h"
#include "Shared/Tools/Tool.h"

#include <QList>
#include <QStringList>

#include <memory>

namespace Tavrel::Shared::Services {
class ArchivesService;
class ImagesService;
} // namespace Tavrel::Shared::Services

namespace Tavrel::Shared::Tools {

// The duplicate finder: compares the library's thumbnails and lists the pairs of archives that look alike. This
// version does not compare yet; a run ends at once and says so, so that it never reads as a library without
// duplicates.
class DeduplicationTool
    : public Tool<DeduplicatorStatus, DeduplicationParameters, QList<Models::Main::ArchiveHit>, QStringList>
{
public:
    DeduplicationTool(std::shared_ptr<Services::ArchivesService> archives,
                      std::shared_ptr<Services::ImagesService> images);
    ~DeduplicationTool() override;

    [[nodiscard]] QCoro::Task<Result> run(Params params, int threads, ProgressSink progress) override;

private:
    std::shared_ptr<Services::ArchivesService> m_archives;
    std::shared_ptr<Services::ImagesService> m_images;
};

} // namespace Tavrel::Shared::Tools

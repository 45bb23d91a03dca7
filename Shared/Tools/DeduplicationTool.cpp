/*
 * Ends a run in failure without suspending: the sink gets a single Ready report, and neither
 * stored service is asked for anything.
 */
#include "Shared/Tools/DeduplicationTool.h"

#include "Shared/Services/ArchivesService.h"
#include "Shared/Services/ImagesService.h"

namespace Tavrel::Shared::Tools {

DeduplicationTool::DeduplicationTool(std::shared_ptr<Services::ArchivesService> archives,
                                     std::shared_ptr<Services::ImagesService> images)
    : m_archives(std::move(archives))
    , m_images(std::move(images))
{
}

DeduplicationTool::~DeduplicationTool() = default;

QCoro::Task<DeduplicationTool::Result> DeduplicationTool::run(Params params, int threads, ProgressSink progress)
{
    Q_UNUSED(params)
    Q_UNUSED(threads)
    // The page goes back to where it started, whoever watches it.
    report(progress, DeduplicatorStatus::Ready);
    // The result starts with success false and an empty list; both stay so, and the text below
    // gives the reason.
    Result result;
    result.texts.append(QStringLiteral("The duplicate finder is not available in this version."));
    co_return result;
}

} // namespace Tavrel::Shared::Tools

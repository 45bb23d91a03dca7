#pragma once

#include "Shared/Http/CancellationToken.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <qcoro/qcorotask.h>

#include <functional>
#include <memory>

class QThread;

namespace Tavrel::Shared::Services {

class ImagesService;

// Thumbnails fetched through the images service and decoded without the caller's thread: the fetch runs on a
// thread of the pipeline's own (with an event loop, as the images service's flows need), the decode on the thread
// pool straight after the bytes come, and the picture goes back to the caller. A grid of covers would otherwise
// cost the UI thread a turn for every reply and another for every decode, each waiting behind the frame being
// drawn; here every picture ready by the time the caller's thread looks is handed back in one turn.
//
// The caller's thread must be the application's (it runs the event loop the pictures come back through); other
// threads fetch and decode in place, as getThumbnailCached() and a decode one after the other would. Any thread
// may destroy the pipeline: it ends its fetches first.
class ThumbnailPipeline
{
public:
    // Decodes a thumbnail's bytes on a pooled thread; never called with empty bytes.
    using Decode = std::function<QImage(const QByteArray &bytes)>;

    ThumbnailPipeline();
    ~ThumbnailPipeline();
    ThumbnailPipeline(const ThumbnailPipeline &) = delete;
    ThumbnailPipeline &operator=(const ThumbnailPipeline &) = delete;

    // The process's pipeline, made at the first call; it ends with the application. The application's thread.
    static ThumbnailPipeline &instance();

    // The thumbnail of an archive's page as getThumbnailCached(id, page) gives it (memory, disk, server), decoded;
    // a null image for none. Once `unwanted` is cancelled, bytes not yet decoded are not decoded (a null image comes
    // back): the fetch still runs its course, so the cache keeps its bytes.
    QCoro::Task<QImage> decoded(std::shared_ptr<ImagesService> images, QString id, int page, Decode decode,
                                Http::CancellationToken unwanted = {});

    // For tests: the turns of the caller's thread that handed pictures back, and the pictures ready for the next.
    [[nodiscard]] quint64 handBacks() const;
    [[nodiscard]] int waitingForHandBack() const;

private:
    struct Job;
    struct State;
    class HandBack;
    static QCoro::Task<> fetch(std::shared_ptr<State> state, std::shared_ptr<Job> job);
    static void finish(const std::shared_ptr<State> &state, const std::shared_ptr<Job> &job);

    std::shared_ptr<State> m_state;
    QThread *m_thread = nullptr;
};

} // namespace Tavrel::Shared::Services

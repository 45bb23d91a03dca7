#pragma once

#include "Shared/Http/CancellationToken.h"
#include "Shared/Models/DownloadPayload.h"
#include "Shared/Models/Main/Archive.h"
#include "Shared/Models/Main/ArchiveImages.h"
#include "Shared/Models/Main/DeleteArchiveResult.h"
#include "Shared/Models/Main/GenericApiResponse.h"
#include "Shared/Models/Main/MinionJob.h"
#include "Shared/Models/Main/ThumbnailRequest.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QUrl>
#include <qcoro/qcorotask.h>

#include <optional>

namespace Tavrel::Shared::Providers {

// The server's archive operations. Each sends one request on the current client and never raises: a record
// call yields none and a yes/no call false after its notification; thumbnails and page images stay silent.
// Any thread; the tasks continue on the thread that awaits them.
class ArchivesProvider
{
public:
    ArchivesProvider() = delete;

    // The whole library, in the server's (random) order.
    static QCoro::Task<std::optional<QList<Models::Main::Archive>>> getArchives();
    static QCoro::Task<std::optional<Models::Main::Archive>> getArchive(QString id);
    // The same record, or its failure unshown.
    static QCoro::Task<Models::Main::GenericApiResponse<Models::Main::Archive>> getArchiveResponse(QString id);

    // The image (status 200) or the job that makes it (202); none for anything else. Nothing is shown, not even
    // for a 202 without a readable job (the reply's `error` says what went wrong). Page 0 is the archive's own
    // thumbnail.
    static QCoro::Task<std::optional<Models::Main::ThumbnailRequest>>
    getThumbnail(QString id, int page, Http::CancellationToken cancellation = {});

    // The archive's page paths (older servers may answer with a job to wait for first).
    static QCoro::Task<std::optional<Models::Main::ArchiveImages>> extractArchive(QString id);

    // The archive file, written to a temporary file as it arrives; the payload owns that file. It is named as the
    // server's "Content-Disposition" says; without a usable name, by the id and the archive's extension (from the
    // record when the caller has it, else as the reply shows it).
    static QCoro::Task<std::optional<Models::DownloadPayload>> downloadArchive(QString id, QString extension = {});

    static QCoro::Task<bool> clearNewArchive(QString id);

    // Only the members given are sent; an empty text is sent as an empty value and clears the member.
    static QCoro::Task<bool> updateArchive(QString id, std::optional<QString> title, std::optional<QString> tags,
                                           std::optional<QString> summary);

    static QCoro::Task<std::optional<Models::Main::DeleteArchiveResult>> deleteArchive(QString id);

    // A page path as the server listed it. Only an address on the server's own origin is asked for, so the key
    // never goes elsewhere; anything else, and every failure, gives none without a word.
    static QCoro::Task<std::optional<QByteArray>> getImage(std::optional<QString> path,
                                                           Http::CancellationToken cancellation = {});

    static QCoro::Task<bool> updateProgress(QString id, int progress);

    static QCoro::Task<std::optional<Models::Main::MinionJob>> regenerateThumbnails(bool force);

    // The resource of a page path relative to `base`, none for one on another origin. The server writes its
    // paths from its root, its own URL prefix included ("/lrr/api/..."), so a prefix that the base address
    // already carries is not added twice.
    [[nodiscard]] static std::optional<QString> pagePathResource(const QString &path, const QUrl &base);
};

} // namespace Tavrel::Shared::Providers

#pragma once

#include "Shared/Models/DownloadPayload.h"

#include <QString>
#include <qcoro/qcorotask.h>

namespace Tavrel::Shared::ViewModels::Base {
class ArchiveBaseViewModel;
}

namespace Tavrel::Ui::Services {

// Saving an archive file where the user chooses, the one flow of the archive card and the archive page: the
// view model's downloading flag while the file arrives and the save dialog is open, the save dialog in the
// Downloads folder, then the file written whole or not at all. A file that has to be copied (the download sits
// on another file system) shows its progress in a notification; a write that fails says why in one.
class ArchiveDownload
{
public:
    // Called with the bytes written so far and the total, from the thread that writes.
    using Progress = Shared::Models::DownloadPayload::Progress;

    // Returns once the file is written, the dialog was cancelled or the download failed (the API layer told
    // the user). The view model may go meanwhile: the flow then stops at the next step.
    static QCoro::Task<> saveAsync(Shared::ViewModels::Base::ArchiveBaseViewModel &vm);

    // Writes the payload to `path` through a save file (DownloadPayload::saveTo): a downloaded file is moved when
    // it lies on the same file system, else copied in chunks; nothing but the finished file is ever left at
    // `path`, and an existing file there stays as it was when the write fails. `progress` hears of every chunk
    // written (not of a move). Gives an error text, empty on success. Blocks: for a worker thread.
    [[nodiscard]] static QString writePayload(Shared::Models::DownloadPayload &payload, const QString &path,
                                              const Progress &progress = {});
    // Whether the payload's file can be moved to `path` by a rename (the same file system).
    [[nodiscard]] static bool canMove(const Shared::Models::DownloadPayload &payload, const QString &path);
};

} // namespace Tavrel::Ui::Services

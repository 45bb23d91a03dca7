/*
 * Applies the scale computed by ReaderFit to the reader and has images decoded again at the size
 * shown. Fitting runs at once: it computes the factor, stores it in the view model and moves the
 * scroll offset to match. Decoding is delayed: the view-changed methods feed debounced functions,
 * which post back through the dispatcher to the redecode methods. A shared flag, cleared by
 * stopping or destruction, keeps late runs from reaching an object that is gone.
 */
#include "Ui/Views/Tabs/Content/ReaderFitting.h"

#include "Shared/Services/IDispatcherService.h"
#include "Shared/ViewModels/ArchivePageViewModel.h"
#include "Shared/ViewModels/Base/DetachedCommand.h"
#include "Ui/Extensions/ResolveOrNull.h"
#include "Ui/Views/Items/ReaderImage.h"
#include "Ui/Views/Tabs/Content/ArchiveReader.h"

#include <QPointer>
#include <QTimer>

namespace Tavrel::Ui::Views::Tabs::Content {

ReaderFitting::ReaderFitting(ArchiveReader &reader, DelayStarter startDelay)
    : m_reader(reader), m_dispatcher(Extensions::resolveOrNull<Shared::Services::IDispatcherService>())
{
    // The debounced runs happen on a worker thread: they only post, and post nothing once the content is gone.
    QPointer<ArchiveReader> self(&reader);
    // The flag is held by shared pointer, so a debounced run can still read it after this object
    // has been destroyed.
    const auto alive = m_alive;
    const auto dispatcher = m_dispatcher;
    auto post = [self, alive, dispatcher](std::function<void(ReaderFitting &)> work) {
        if (!alive->load() || !dispatcher)
            return;
        // Checked a second time on the dispatcher's side, because the content can go between
        // posting and running. The fitting is reached through the reader and not through a
        // captured this, which could dangle. Without a dispatcher nothing is decoded again.
        dispatcher->run([self, alive, work = std::move(work)] {
            if (self && alive->load())
                work(self->fitting());
        });
    };
    m_pagedRedecode = Shared::Extensions::ActionExtensions::debounce<int>(
        [post](int height) { post([height](ReaderFitting &fitting) { fitting.pagedRedecode(height); }); },
        ArchiveReader::redecodeDelay, startDelay);
    m_stripRedecode = Shared::Extensions::ActionExtensions::debounce<int, int>(
        [post](int width, int index) { post([width, index](ReaderFitting &fitting) { fitting.stripRedecode(width, index); }); },
        ArchiveReader::redecodeDelay, startDelay);
}

ReaderFitting::~ReaderFitting()
{
    stop();
}

void ReaderFitting::stop()
{
    // One way: the flag is never set again, so a stopped fitting posts no more redecodes.
    m_alive->store(false);
}

ReaderFit::Mode ReaderFitting::fitMode() const
{
    ReaderFit::Mode mode;
    // Without a view model the defaults stand: paged, whole page fitted, 100 percent.
    const Shared::ViewModels::ArchivePageViewModel *viewModel = m_reader.data();
    if (!viewModel)
        return mode;
    mode.vertical = viewModel->useVerticalReader();
    mode.fitToWidth = viewModel->fitToWidth();
    mode.fitScaleLimit = viewModel->fitScaleLimit();
    mode.zoomValue = viewModel->zoomValue();
    return mode;
}

std::function<int(QSizeF)> ReaderFitting::decodeHeightHint() const
{
    if (!m_reader.data() || m_reader.useVerticalReader())
        return [](QSizeF) { return 0; };
    // Everything is captured by value, so the function never touches the reader and later changes
    // of fit or viewport do not affect it.
    return [mode = fitMode(), viewport = m_reader.viewport(), base = m_verticalBaseWidth](QSizeF natural) {
        // zoomFactor writes through its last argument; a local copy takes that write and leaves
        // the member alone.
        double kept = base;
        const double z = ReaderFit::zoomFactor(mode, natural, viewport, kept);
        return ReaderFit::decodeSize(natural.height() * z);
    };
}

void ReaderFitting::fitImages(bool force)
{
    Shared::ViewModels::ArchivePageViewModel *viewModel = m_reader.data();
    const QSizeF content = m_reader.contentSize();
    if (!viewModel || content.width() == 0 || content.height() == 0)
        return;
    const double z = ReaderFit::zoomFactor(fitMode(), content, m_reader.viewport(), m_verticalBaseWidth);
    // An unchanged scale leaves the scroll offset untouched. The first fit passes for any factor
    // but 0, the initial value.
    if (z == m_lastZoomFactor && !force)
        return;
    m_lastZoomFactor = z;
    // Has to come before setZoomFactor: the view model still holds the factor that the current
    // offset belongs to. Afterwards old and new would be equal and the offset would not be
    // converted.
    const double offset = ReaderFit::keptOffset(m_reader.verticalScroll().offset, viewModel->zoomFactor(), z);
    viewModel->setZoomFactor(z);
    if (viewModel->useVerticalReader()) {
        // After the strip has been laid out at the new scale.
        QPointer<ArchiveReader> reader(&m_reader);
        QTimer::singleShot(0, reader, [reader, offset] {
            if (reader)
                reader->setVerticalOffset(offset);
        });
    } else {
        m_reader.setVerticalOffset(offset);
    }
}

void ReaderFitting::pagedViewChanged(double shownHeight)
{
    // A scroll moves nothing the decode height depends on: only a new height arms the debounce again.
    const int height = ReaderFit::decodeSize(shownHeight);
    // Compared after rounding: heights of 1200.4 and 1199.6 both give 1200, so the second does not
    // restart the delay.
    if (height != m_pagedRedecodeAsked) {
        m_pagedRedecodeAsked = height;
        m_pagedRedecode(height);
    }
}

void ReaderFitting::stripViewChanged(double shownWidth, int anchor)
{
    // Not filtered by size as in the paged case: at the same width, a new anchor still means other
    // pages to decode.
    m_stripRedecode(ReaderFit::decodeSize(shownWidth), anchor);
}

void ReaderFitting::pagedRedecode(int height)
{
    Items::ReaderImage *paged = m_reader.pagedImage();
    if (!paged || height <= 0)
        return;
    // The pointers are parameters and not captures, because parameters are copied into the
    // coroutine frame while captures die with the lambda at the end of this method. The reader is
    // checked again after the await, during which it may have been deleted.
    auto resize = [](QPointer<ArchiveReader> reader, QPointer<Items::ReaderImage> image, int h) -> QCoro::Task<> {
        if (!image)
            co_return;
        co_await image->resizeHeight(h);
        if (reader)
            Q_EMIT reader->redecoded(h);
    };
    Shared::ViewModels::DetachedCommand::run(resize(QPointer<ArchiveReader>(&m_reader), paged, height),
                                             QStringLiteral("decoding the pages at their size"));
}

void ReaderFitting::stripRedecode(int width, int index)
{
    auto resize = [](QList<QPointer<Items::ReaderImage>> images, int w) -> QCoro::Task<> {
        // One image after the other, each checked just before its turn since it may have gone
        // while an earlier one was decoding.
        for (const auto &image : images) {
            if (image)
                co_await image->resizeWidth(w);
        }
    };
    QList<QPointer<Items::ReaderImage>> images;
    // The order is the priority: the anchor first, then the page before it and the two after. For
    // anchor 5 that is 5, 4, 6, 7. Positions without an image are skipped.
    for (int i : {index, index - 1, index + 1, index + 2}) {
        if (Items::ReaderImage *image = m_reader.strip().pageAt(i))
            images.append(image);
    }
    Shared::ViewModels::DetachedCommand::run(resize(images, width), QStringLiteral("decoding the strip at its size"));
}

} // namespace Tavrel::Ui::Views::Tabs::Content

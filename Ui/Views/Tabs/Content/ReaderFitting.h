#pragma once

#include "Shared/Extensions/ActionExtensions.h"
#include "Ui/Views/Tabs/Content/ReaderFit.h"

#include <QSizeF>

#include <atomic>
#include <functional>
#include <memory>

namespace Tavrel::Shared::Services {
class IDispatcherService;
}

namespace Tavrel::Ui::Views::Tabs::Content {

class ArchiveReader;

// The reader's fit and zoom: the scale its spread (or strip) is shown at by the rules of ReaderFit, kept where
// the view was across a new scale, and the pages decoded again at the size they are shown once the size has
// rested (debounced). UI thread only; the debounce's timer posts back to it.
class ReaderFitting
{
public:
    using DelayStarter = Shared::Extensions::ActionExtensions::DelayStarter;

    ReaderFitting(ArchiveReader &reader, DelayStarter startDelay);
    ~ReaderFitting();
    ReaderFitting(const ReaderFitting &) = delete;
    ReaderFitting &operator=(const ReaderFitting &) = delete;

    // Fits the content to the view again; unless forced, only a new scale is applied.
    void fitImages(bool force);
    // The decode height a paged spread of a natural size will be shown at (0 in the strip), for the fit as it is
    // now: a plain function of the size, to be called on any thread.
    [[nodiscard]] std::function<int(QSizeF natural)> decodeHeightHint() const;
    // The view moved or was scaled: a new decode height (paged) or the pages round the anchor (strip) are
    // decoded again once it rests.
    void pagedViewChanged(double shownHeight);
    void stripViewChanged(double shownWidth, int anchor);
    // Runs of the debounce, on the UI thread.
    void pagedRedecode(int height);
    void stripRedecode(int width, int index);
    // The content is going: a debounced run that fires later posts nothing.
    void stop();

private:
    [[nodiscard]] ReaderFit::Mode fitMode() const;

    ArchiveReader &m_reader;
    std::shared_ptr<Shared::Services::IDispatcherService> m_dispatcher;
    std::shared_ptr<std::atomic<bool>> m_alive = std::make_shared<std::atomic<bool>>(true);
    std::function<void(int)> m_pagedRedecode;
    std::function<void(int, int)> m_stripRedecode;
    double m_lastZoomFactor = 0;
    int m_pagedRedecodeAsked = 0;
    double m_verticalBaseWidth = 0;
};

} // namespace Tavrel::Ui::Views::Tabs::Content

#pragma once

#include "Shared/Extensions/ThreadExtensions.h"
#include "Shared/Tools/ToolProgress.h"
#include "Shared/ViewModels/Tools/ToolViewModelBase.h"

#include <QMetaEnum>
#include <QPointer>

#include <functional>
#include <type_traits>

namespace Tavrel::Shared::ViewModels::Tools {

// A tool's view model with its own status enumeration. The tool reports through progressReporter() from any
// thread; each report is applied on the thread the view model lives on, in the order sent, and dropped once the
// view model is gone. Reports still queued when it goes are dropped with it; a tool stops reporting before the view
// model is destroyed, as the check below cannot fence a destruction running at that very moment.
template<typename TStatus>
    requires std::is_enum_v<TStatus>
class ToolViewModel : public ToolViewModelBase
{
public:
    using Progress = Shared::Tools::ToolProgress<TStatus>;
    using Reporter = std::function<void(const Progress &)>;

    [[nodiscard]] TStatus toolStatus() const { return static_cast<TStatus>(toolStatusValue()); }
    void setToolStatus(TStatus status) { setToolStatusValue(static_cast<int>(status)); }

    void report(const Progress &progress)
    {
        applyProgress(static_cast<int>(progress.status), progress.maxProgress, progress.progress, progress.maxSteps,
                      progress.step, progress.time);
    }

    [[nodiscard]] const Reporter &progressReporter() const { return m_reporter; }

protected:
    explicit ToolViewModel(std::shared_ptr<Services::PlatformService> platform, QObject *parent = nullptr)
        : ToolViewModelBase(std::move(platform), parent)
    {
        QPointer<ToolViewModel> self(this);
        m_reporter = [self](const Progress &progress) {
            if (QObject *target = self.data())
                Extensions::ThreadExtensions::runOnThreadOf(target, [self, progress] {
                    if (self)
                        self->report(progress);
                });
        };
    }

    [[nodiscard]] QString statusName(int status) const override
    {
        if constexpr (QtPrivate::IsQEnumHelper<TStatus>::Value) {
            if (const char *key = QMetaEnum::fromType<TStatus>().valueToKey(status))
                return QString::fromLatin1(key);
        }
        return ToolViewModelBase::statusName(status);
    }

private:
    Reporter m_reporter;
};

} // namespace Tavrel::Shared::ViewModels::Tools

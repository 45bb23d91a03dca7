/*
 * Keeps a tool's progress values and signals a property only when its value changes. A report
 * enters through applyProgress, which passes each value to its setter; the setters drop repeats,
 * and those for counts also drop -1. A value derived from another is signalled by its source's
 * setter. Nothing here locks, so calls belong on the object's own thread.
 */
#include "Shared/ViewModels/Tools/ToolViewModelBase.h"

#include "Shared/Services/PlatformService.h"

#include <QThread>

#include <algorithm>

namespace Tavrel::Shared::ViewModels::Tools {

ToolViewModelBase::ToolViewModelBase(std::shared_ptr<Services::PlatformService> platform, QObject *parent)
    : QObject(parent)
    , m_platform(std::move(platform))
    , m_threads(std::max(1, QThread::idealThreadCount()))
{
}

ToolViewModelBase::~ToolViewModelBase() = default;

void ToolViewModelBase::setToolStatusValue(int value)
{
    if (m_toolStatus == value)
        return;
    m_toolStatus = value;
    Q_EMIT toolStatusChanged();
    // The message is computed from the status, so it changes along with it.
    Q_EMIT toolStatusMessageChanged();
}

void ToolViewModelBase::setMaxProgress(int value)
{
    if (value == -1 || m_maxProgress == value)
        return;
    // Taken before the assignment, since it is computed from the maximum: 0 to 50 signals a
    // switch, 50 to 80 does not.
    const bool wasIndeterminate = indeterminate();
    m_maxProgress = value;
    Q_EMIT maxProgressChanged();
    if (wasIndeterminate != indeterminate())
        Q_EMIT indeterminateChanged();
}

void ToolViewModelBase::setCurrentProgress(int value)
{
    if (value == -1 || m_currentProgress == value)
        return;
    m_currentProgress = value;
    Q_EMIT currentProgressChanged();
}

void ToolViewModelBase::setMaxSteps(int value)
{
    if (value == -1 || m_maxSteps == value)
        return;
    m_maxSteps = value;
    Q_EMIT maxStepsChanged();
}

void ToolViewModelBase::setCurrentStep(int value)
{
    if (value == -1 || m_currentStep == value)
        return;
    m_currentStep = value;
    Q_EMIT currentStepChanged();
    Q_EMIT currentStepPlusOneChanged();
}

void ToolViewModelBase::setEstimatedTime(const QString &value)
{
    if (m_estimatedTime == value)
        return;
    m_estimatedTime = value;
    Q_EMIT estimatedTimeChanged();
}

void ToolViewModelBase::setThreads(int value)
{
    // Clamped before the comparison, so 0 on a single thread emits nothing.
    value = std::max(1, value);
    if (m_threads == value)
        return;
    m_threads = value;
    Q_EMIT threadsChanged();
}

QString ToolViewModelBase::formatRemaining(std::chrono::milliseconds time)
{
    if (time <= std::chrono::milliseconds::zero())
        return {};
    // Whole hours, not hours of the day: a run of 25 hours must not read as one.
    const auto hours = std::chrono::duration_cast<std::chrono::hours>(time);
    // Each unit takes what the larger ones left: 90061500 ms gives 25 h, 1 min and 1 s, shown as
    // "25:01:01" with the half second dropped.
    const auto minutes = std::chrono::duration_cast<std::chrono::minutes>(time - hours);
    const auto seconds = std::chrono::duration_cast<std::chrono::seconds>(time - hours - minutes);
    const auto twoDigits = [](long long value) { return QStringLiteral("%1").arg(value, 2, 10, QLatin1Char('0')); };
    return twoDigits(hours.count()) + QLatin1Char(':') + twoDigits(minutes.count()) + QLatin1Char(':')
        + twoDigits(seconds.count());
}

void ToolViewModelBase::applyProgress(int status, int maxProgress, int progress, int maxSteps, int step,
                                      std::chrono::milliseconds time)
{
    setToolStatusValue(status);
    setMaxProgress(maxProgress);
    // After the maximum, so a page reacting to the new position already reads the new range.
    setCurrentProgress(progress);
    setMaxSteps(maxSteps);
    setCurrentStep(step);
    // Unlike the counts, a time cannot be left as it was: zero or less clears the estimate.
    setEstimatedTime(formatRemaining(time));
}

QString ToolViewModelBase::statusName(int status) const
{
    return QString::number(status);
}

} // namespace Tavrel::Shared::ViewModels::Tools

#pragma once

#include <QObject>
#include <QString>

#include <chrono>
#include <memory>

namespace Tavrel::Shared::Services {
class PlatformService;
}

namespace Tavrel::Shared::ViewModels::Tools {

// What a page shows of a long-running tool: its status, the progress within the current step, the steps and the
// time left. The status is kept as its number here; ToolViewModel gives it its enumeration.
//
// A count set to -1 keeps its value, so a tool can report only what it knows.
class ToolViewModelBase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(int toolStatus READ toolStatusValue WRITE setToolStatusValue NOTIFY toolStatusChanged)
    Q_PROPERTY(QString toolStatusMessage READ toolStatusMessage NOTIFY toolStatusMessageChanged)
    Q_PROPERTY(int maxProgress READ maxProgress WRITE setMaxProgress NOTIFY maxProgressChanged)
    Q_PROPERTY(int currentProgress READ currentProgress WRITE setCurrentProgress NOTIFY currentProgressChanged)
    Q_PROPERTY(bool indeterminate READ indeterminate NOTIFY indeterminateChanged)
    Q_PROPERTY(int maxSteps READ maxSteps WRITE setMaxSteps NOTIFY maxStepsChanged)
    Q_PROPERTY(int currentStep READ currentStep WRITE setCurrentStep NOTIFY currentStepChanged)
    Q_PROPERTY(int currentStepPlusOne READ currentStepPlusOne NOTIFY currentStepPlusOneChanged)
    Q_PROPERTY(QString estimatedTime READ estimatedTime WRITE setEstimatedTime NOTIFY estimatedTimeChanged)
    Q_PROPERTY(int threads READ threads WRITE setThreads NOTIFY threadsChanged)

public:
    ~ToolViewModelBase() override;

    [[nodiscard]] int toolStatusValue() const { return m_toolStatus; }
    void setToolStatusValue(int value);
    // The status by name, for a page that shows it as text.
    [[nodiscard]] QString toolStatusMessage() const { return statusName(m_toolStatus); }

    [[nodiscard]] int maxProgress() const { return m_maxProgress; }
    void setMaxProgress(int value);
    [[nodiscard]] int currentProgress() const { return m_currentProgress; }
    void setCurrentProgress(int value);
    // Nothing to count against yet: the bar runs without a position.
    [[nodiscard]] bool indeterminate() const { return m_maxProgress <= 0; }

    [[nodiscard]] int maxSteps() const { return m_maxSteps; }
    void setMaxSteps(int value);
    [[nodiscard]] int currentStep() const { return m_currentStep; }
    void setCurrentStep(int value);
    // The step as people count it.
    [[nodiscard]] int currentStepPlusOne() const { return m_currentStep + 1; }

    [[nodiscard]] QString estimatedTime() const { return m_estimatedTime; }
    void setEstimatedTime(const QString &value);

    [[nodiscard]] int threads() const { return m_threads; }
    void setThreads(int value);

    // "hh:mm:ss" for a positive time, hours counted past a day; empty otherwise.
    [[nodiscard]] static QString formatRemaining(std::chrono::milliseconds time);

    // One report, in the order the page expects its values to change.
    void applyProgress(int status, int maxProgress, int progress, int maxSteps, int step,
                       std::chrono::milliseconds time);

Q_SIGNALS:
    void toolStatusChanged();
    void toolStatusMessageChanged();
    void maxProgressChanged();
    void currentProgressChanged();
    void indeterminateChanged();
    void maxStepsChanged();
    void currentStepChanged();
    void currentStepPlusOneChanged();
    void estimatedTimeChanged();
    void threadsChanged();

protected:
    explicit ToolViewModelBase(std::shared_ptr<Services::PlatformService> platform, QObject *parent = nullptr);

    [[nodiscard]] virtual QString statusName(int status) const;
    [[nodiscard]] const std::shared_ptr<Services::PlatformService> &platform() const { return m_platform; }

private:
    std::shared_ptr<Services::PlatformService> m_platform;
    int m_toolStatus = 0;
    int m_maxProgress = 0;
    int m_currentProgress = 0;
    int m_maxSteps = 0;
    int m_currentStep = 0;
    QString m_estimatedTime;
    int m_threads = 1;
};

} // namespace Tavrel::Shared::ViewModels::Tools

#pragma once

#include <QMetaEnum>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <type_traits>

namespace Tavrel::Shared::Tools {

// One progress report of a long-running tool. -1 in a count means "unchanged" to the view model that shows it.
template<typename TStatus>
    requires std::is_enum_v<TStatus>
struct ToolProgress
{
    TStatus status{};
    std::int32_t maxProgress = 0;
    std::int32_t progress = 0;
    std::int32_t maxSteps = 0;
    std::int32_t step = 0;
    // Estimated time left.
    std::chrono::milliseconds time{0};

    // The six values joined by "-", the status by name (by number when it has none). The time in milliseconds.
    [[nodiscard]] QString toString() const
    {
        QString statusText;
        if constexpr (QtPrivate::IsQEnumHelper<TStatus>::Value)
            statusText = QString::fromLatin1(QMetaEnum::fromType<TStatus>().valueToKey(static_cast<int>(status)));
        if (statusText.isEmpty())
            statusText = QString::number(static_cast<std::int64_t>(status));
        return QStringList{statusText,
                           QString::number(maxProgress),
                           QString::number(progress),
                           QString::number(maxSteps),
                           QString::number(step),
                           QString::number(time.count())}
            .join(QLatin1Char('-'));
    }

    friend bool operator==(const ToolProgress &, const ToolProgress &) = default;
};

} // namespace Tavrel::Shared::Tools

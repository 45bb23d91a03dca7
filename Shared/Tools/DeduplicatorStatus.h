#pragma once

#include <QObject>

#include <cstdint>

namespace Tavrel::Shared::Tools {
Q_NAMESPACE

// Where the duplicate finder is in its run; the values are stored and compared as numbers.
enum class DeduplicatorStatus : std::int32_t {
    GenerateThumbnails = 0,
    PreloadAndDecode = 1,
    Comparing = 2,
    Completed = 3,
    Ready = 4,
};
Q_ENUM_NS(DeduplicatorStatus)

} // namespace Tavrel::Shared::Tools

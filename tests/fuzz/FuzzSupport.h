#pragma once

#include <QByteArray>
#include <QString>

#include <cstddef>
#include <cstdint>

namespace Tavrel::Fuzz {

// The application object that Qt's readers expect, made once for the process. Qt's messages are dropped: the
// fuzzers feed malformed input by the million, and each warning would cost more than the read itself.
void ensureApplication();

// The input as bytes (copied: Qt's containers must not alias the fuzzer's buffer past the call).
[[nodiscard]] QByteArray bytes(const uint8_t *data, size_t size);

// A folder of this process for files the readers under test open; emptied by nobody, reused by every input.
[[nodiscard]] QString scratchFolder();

} // namespace Tavrel::Fuzz

#pragma once

#include <QString>

namespace Tavrel::Testing {

// True when the picture at `path` has at least three clearly different colours: something was drawn, it is not
// an empty or single-colour window.
[[nodiscard]] bool looksDrawn(const QString &path);

} // namespace Tavrel::Testing

#pragma once

#include <QByteArray>
#include <QString>

#include <string>

namespace Tavrel::Testing {

// Puts the bytes in the file as they are (no service in between), creating its folder; a failure fails the test.
void writeBytes(const QString &path, const QByteArray &bytes);
void writeText(const QString &path, const QString &text);

// The file's bytes; empty, with a test failure, when it cannot be read.
[[nodiscard]] QByteArray readBytes(const QString &path);
// As a std::string, so that a failed comparison prints the text; "<unreadable>" when the file cannot be read.
[[nodiscard]] std::string readString(const QString &path);

} // namespace Tavrel::Testing

/*
 * Reads version texts leniently and writes them back in plain form. read() settles null and
 * non-text itself and leaves text to interpret(), which cuts out the leading numeric run and lets
 * Models::Version::parse() judge it. Only the outcome Invalid becomes an error; NoVersion empties
 * the member and succeeds.
 */
#include "Shared/Converters/VersionConverter.h"

namespace Tavrel::Shared::Converters {

namespace {

bool isAsciiDigit(QChar c)
{
    return c >= QLatin1Char('0') && c <= QLatin1Char('9');
}

} // namespace

VersionConverter::Outcome VersionConverter::interpret(QStringView text, Models::Version &version)
{
    qsizetype start = 0;
    if (!text.isEmpty() && (text[0] == QLatin1Char('v') || text[0] == QLatin1Char('V')))
        start = 1;
    // The run ends at the first character that is neither a digit nor a dot followed by a digit, so "1..2"
    // stops after "1" and "0.9.81.-beta" after "0.9.81".
    qsizetype end = start;
    int dots = 0;
    while (end < text.size()) {
        if (isAsciiDigit(text[end])) {
            // Looking one character ahead keeps a trailing dot out of the run, and end > start
            // keeps out a leading one: "v1.2.3-rc1" gives start 1, end 6 and the run "1.2.3".
            ++end;
        } else if (text[end] == QLatin1Char('.') && end > start && end + 1 < text.size()
                   && isAsciiDigit(text[end + 1])) {
            ++dots;
            ++end;
        } else {
            break;
        }
    }
    // Tested before parsing so that a long run is not reported as Invalid: "1.2.3.4.5.6" has five
    // dots and stops here, "1.2.3.4.5" has four and goes on to parse().
    if (dots > 4)
        return Outcome::NoVersion;
    const auto parsed = Models::Version::parse(text.sliced(start, end - start));
    if (!parsed)
        return Outcome::Invalid;
    version = *parsed;
    return Outcome::Version;
}

bool VersionConverter::read(const Json::Value &value, std::optional<Models::Version> &out, Json::Error &error)
{
    if (value.isNull()) {
        out.reset();
        return true;
    }
    if (!value.isString())
        return error.fail(QStringLiteral("expected a version text, got %1").arg(value.kindName()));
    const QString text = value.toString();
    Models::Version version;
    switch (interpret(text, version)) {
    case Outcome::Version:
        out = version;
        return true;
    case Outcome::NoVersion:
        out.reset();
        return true;
    case Outcome::Invalid:
        break;
    }
    // The quoted text is cut to 40 characters to keep the message short.
    return error.fail(QStringLiteral("\"%1\" is not a version number").arg(text.left(40)));
}

void VersionConverter::write(Json::Writer &writer, const std::optional<Models::Version> &value)
{
    if (value)
        writer.writeString(value->toString());
    else
        writer.writeNull();
}

} // namespace Tavrel::Shared::Converters

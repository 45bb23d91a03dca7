#pragma once

#include <QMetaType>
#include <QString>
#include <QStringView>

#include <array>
#include <compare>
#include <optional>

namespace Tavrel::Shared::Models {

// A version number of two to four non-negative parts: major, minor, then optionally build and revision. The
// server's version, the supported server range and the program's own version are such numbers.
//
// Parts compare in order; a part that one version lacks counts lower than any part the other has, so 0.9.40
// comes before 0.9.40.0 and 0.9.40.1, and only versions with the same parts are equal.
class Version
{
public:
    // 0.0: containers and keyed maps need a default; "no version" is an empty std::optional<Version>.
    Version() = default;
    Version(int major, int minor);
    Version(int major, int minor, int build);
    Version(int major, int minor, int build, int revision);

    // Strict text form: two to four runs of the ASCII digits 0-9 joined by single dots, each at most
    // 2147483647 (leading zeros allowed). Anything else, blanks and signs included, gives no version.
    [[nodiscard]] static std::optional<Version> parse(QStringView text);
    [[nodiscard]] static std::optional<Version> parse(QLatin1StringView text);

    [[nodiscard]] int major() const { return m_parts[0]; }
    [[nodiscard]] int minor() const { return m_parts[1]; }
    // -1 when the version has no such part.
    [[nodiscard]] int build() const { return m_count > 2 ? m_parts[2] : -1; }
    [[nodiscard]] int revision() const { return m_count > 3 ? m_parts[3] : -1; }
    [[nodiscard]] int partCount() const { return m_count; }
    [[nodiscard]] int part(int index) const { return index < m_count ? m_parts[index] : -1; }

    // The parts joined by dots, as many as the version has: "0.9.81", "1.2".
    [[nodiscard]] QString toString() const;

    friend bool operator==(const Version &a, const Version &b) = default;
    friend std::strong_ordering operator<=>(const Version &a, const Version &b);

private:
    std::array<int, 4> m_parts{0, 0, 0, 0};
    int m_count = 2;
};

[[nodiscard]] size_t qHash(const Version &version, size_t seed = 0) noexcept;

} // namespace Tavrel::Shared::Models

Q_DECLARE_METATYPE(Tavrel::Shared::Models::Version)

#pragma once

#include "Shared/Json/FieldAccess.h"

#include <QByteArray>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

namespace Tavrel::Shared::Json {

class Error;
class Value;
class Writer;

// When a member is left out of the JSON.
enum class Omit : unsigned char {
    Never,
    // Neither written nor read: an input member of that name is skipped like an unknown one.
    Always,
    // Not written while it holds no value (null text, empty optional, ...).
    WhenNull,
};

// The non-template part of a record's field table (see Fields<T>): the members in declared order with their
// JSON names, and the loops that read a JSON object into a record and write a record's members.
class FieldTable
{
public:
    struct Entry
    {
        // The JSON name as declared, its ASCII lower-case form for matching and its quoted form for writing.
        QByteArray name;
        QByteArray folded;
        QByteArray encoded;
        std::shared_ptr<const FieldAccess> access;
        Omit omit = Omit::Never;
        // False when the member's converter only reads.
        bool writable = true;
        FieldAccess::Kind kind = FieldAccess::Kind::Other;
        // The folded name packed into two words (see FieldTable.cpp): one comparison per candidate.
        quint64 signature[2] = {0, 0};
        // The declared name packed the same way, unfolded.
        quint64 exact[2] = {0, 0};
    };

    FieldTable() = default;
    FieldTable(const FieldTable &) = delete;
    FieldTable &operator=(const FieldTable &) = delete;

    [[nodiscard]] const std::vector<Entry> &entries() const { return m_entries; }

    // Reads each member of the JSON object `object` into the record: names are matched without regard to case,
    // unknown members are skipped whatever they hold, a member given twice takes the later value. `object`
    // must be an object.
    [[nodiscard]] bool readMembers(void *record, const Value &object, Error &error) const;
    // Writes the record's members in declared order, without the enclosing braces.
    void writeMembers(const void *record, Writer &writer) const;

protected:
    void addEntry(const char *name, std::shared_ptr<const FieldAccess> access, Omit omit, bool writable);

private:
    [[nodiscard]] const Entry *match(const char *key, size_t length, const quint64 *signature) const;
    void index();

    std::vector<Entry> m_entries;
    // Open addressing over the names' signatures: entry index + 1, 0 for a free slot; a power of two at least
    // twice the entries. Servers send members in an order of their own (LANraragi's is alphabetical), so a
    // member is found by its name rather than by where it stands.
    std::vector<quint16> m_slots;
    // The member that followed each one (index + 1; [0] is the first) in the last object read: the objects of a
    // list share one order, so after the first object the name check alone finds almost every member. Threads
    // reading at once may overwrite each other's guesses, which only costs a lookup.
    std::unique_ptr<std::atomic<quint16>[]> m_after;
    // Each plain member's place in the record, in bytes from its start, once a record has been read.
    static constexpr std::ptrdiff_t UnknownOffset = PTRDIFF_MIN;
    std::unique_ptr<std::atomic<std::ptrdiff_t>[]> m_offsets;
};

} // namespace Tavrel::Shared::Json

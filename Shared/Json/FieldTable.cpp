#include "Shared/Json/FieldTable.h"

#include "Shared/Json/ElementReaders.h"
#include "Shared/Json/Error.h"
#include "Shared/Json/ValueAccess.h"
#include "Shared/Json/Writer.h"

namespace Tavrel::Shared::Json {

namespace {

char foldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? char(c + ('a' - 'A')) : c;
}

bool equalsFolded(const char *key, const QByteArray &folded)
{
    const char *expected = folded.constData();
    for (qsizetype i = 0; i < folded.size(); ++i) {
        if (foldAscii(key[i]) != expected[i])
            return false;
    }
    return true;
}

// Plain members straight from the element; the rest through their own readers.
bool readEntry(const FieldTable::Entry &entry, void *record, const simdjson::dom::element &value, Error &error)
{
    using Kind = FieldAccess::Kind;
    switch (entry.kind) {
    case Kind::String:
        return ElementReaders::readString(value, *static_cast<QString *>(entry.access->target(record)), error);
    case Kind::Int32:
        return ElementReaders::readInt32(value, *static_cast<qint32 *>(entry.access->target(record)), error);
    case Kind::Int64:
        return ElementReaders::readInt64(value, *static_cast<qint64 *>(entry.access->target(record)), error);
    case Kind::Bool:
        return ElementReaders::readBool(value, *static_cast<bool *>(entry.access->target(record)), error);
    case Kind::Double:
        return ElementReaders::readDouble(value, *static_cast<double *>(entry.access->target(record)), error);
    case Kind::Other:
        break;
    }
    return entry.access->read(record, ValueAccess::make(value), error);
}

} // namespace

void FieldTable::addEntry(const char *name, std::shared_ptr<const FieldAccess> access, Omit omit, bool writable)
{
    Entry entry;
    entry.name = QByteArray(name);
    entry.folded = entry.name;
    for (char &c : entry.folded)
        c = foldAscii(c);
    entry.encoded = Writer::encodeName(entry.name);
    entry.access = std::move(access);
    entry.omit = omit;
    entry.writable = writable;
    entry.kind = entry.access->kind();
    m_entries.push_back(std::move(entry));
}

const FieldTable::Entry *FieldTable::match(const char *key, size_t length, size_t &next) const
{
    // Replies and our files list members in declared order, so the member after the last match is tried
    // first; it is almost always the one.
    const size_t count = m_entries.size();
    if (next < count) {
        const Entry &entry = m_entries[next];
        if (size_t(entry.folded.size()) == length && entry.omit != Omit::Always && equalsFolded(key, entry.folded)) {
            ++next;
            return &entry;
        }
    }
    for (size_t i = 0; i < count; ++i) {
        const Entry &entry = m_entries[i];
        if (size_t(entry.folded.size()) == length && entry.omit != Omit::Always && equalsFolded(key, entry.folded)) {
            next = i + 1;
            return &entry;
        }
    }
    return nullptr;
}

bool FieldTable::readMembers(void *record, const Value &object, Error &error) const
{
    simdjson::dom::object members;
    if (ValueAccess::element(object).get_object().get(members) != simdjson::SUCCESS)
        return error.fail(QStringLiteral("expected an object, got %1").arg(object.kindName()));
    size_t next = 0;
    for (const simdjson::dom::key_value_pair member : members) {
        const Entry *entry = match(member.key.data(), member.key.size(), next);
        if (!entry)
            continue;
        if (!readEntry(*entry, record, member.value, error)) {
            error.addMember(QByteArrayView(member.key.data(), qsizetype(member.key.size())));
            return false;
        }
    }
    return true;
}

void FieldTable::writeMembers(const void *record, Writer &writer) const
{
    for (const Entry &entry : m_entries) {
        if (entry.omit == Omit::Always)
            continue;
        if (entry.omit == Omit::WhenNull && entry.access->isNull(record))
            continue;
        if (!entry.writable) {
            writer.fail(QStringLiteral("member \"%1\" cannot be written: its converter only reads")
                            .arg(QString::fromUtf8(entry.name)));
            return;
        }
        writer.name(entry.encoded);
        entry.access->write(record, writer);
    }
}

} // namespace Tavrel::Shared::Json

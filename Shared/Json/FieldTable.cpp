#include "Shared/Json/FieldTable.h"

#include "Shared/Json/ElementReaders.h"
#include "Shared/Json/Error.h"
#include "Shared/Json/ValueAccess.h"
#include "Shared/Json/Writer.h"

#include <QVarLengthArray>

#include <cstring>
#include <optional>

namespace Tavrel::Shared::Json {

using simdjson::dom::element_type;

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

// Member names are short, so a name of 1 to 16 bytes is packed into two words that cover each of its bytes
// (the halves may overlap) and folded to lower case eight letters at a time. Two names of the same length match
// without regard to case exactly when their folded words are equal. Loads stay within the name.
constexpr size_t PackedLength = 16;

quint64 load(const char *p, size_t size)
{
    quint64 word = 0;
    std::memcpy(&word, p, size);
    return word;
}

quint64 foldWord(quint64 x)
{
    constexpr quint64 ones = 0x0101010101010101ull;
    const quint64 low7 = x & (0x7f * ones);
    // Per byte, without carries between bytes: the high bit marks >= 'A', resp. > 'Z'.
    const quint64 atLeastA = low7 + (0x80 - 'A') * ones;
    const quint64 aboveZ = low7 + (0x80 - 'Z' - 1) * ones;
    const quint64 upper = atLeastA & ~aboveZ & ~x & (0x80 * ones);
    return x | (upper >> 2);
}

// The name's bytes packed as they are; pack() folds them.
inline void packExact(const char *p, size_t size, quint64 *signature)
{
    if (size >= 8) {
        signature[0] = load(p, 8);
        signature[1] = load(p + size - 8, 8);
    } else if (size >= 4) {
        signature[0] = load(p, 4) | (load(p + size - 4, 4) << 32);
        signature[1] = 0;
    } else {
        signature[0] = size == 0 ? 0
                                 : quint64(uchar(p[0])) | (quint64(uchar(p[size / 2])) << 8)
                                       | (quint64(uchar(p[size - 1])) << 16);
        signature[1] = 0;
    }
}

inline void fold(quint64 *signature)
{
    signature[0] = foldWord(signature[0]);
    signature[1] = foldWord(signature[1]);
}

inline void pack(const char *p, size_t size, quint64 *signature)
{
    packExact(p, size, signature);
    fold(signature);
}

// The short texts of one thread's recent replies, so that a value repeated over a whole list (an archive's
// extension) is one shared QString rather than an allocation per record. Direct-mapped: a text that does not
// repeat only replaces an older one.
class ShortTexts
{
public:
    static constexpr size_t MaxLength = 8;

    // `length` is 1 to MaxLength.
    QString get(const char *utf8, size_t length)
    {
        quint64 word = 0;
        if (length >= 4)
            word = load(utf8, 4) | (load(utf8 + length - 4, 4) << 32);
        else
            word = quint64(uchar(utf8[0])) | (quint64(uchar(utf8[length / 2])) << 8)
                   | (quint64(uchar(utf8[length - 1])) << 16);
        Slot &slot = m_slots[size_t(((word ^ length) * 0x9E3779B97F4A7C15ull) >> (64 - SlotBits))];
        if (slot.word == word && slot.length == length)
            return slot.text;
        QString text = fromUtf8(QByteArrayView(utf8, qsizetype(length)));
        slot = Slot{word, length, text};
        return text;
    }

private:
    static constexpr int SlotBits = 6;
    struct Slot
    {
        quint64 word = 0;
        size_t length = 0;
        QString text;
    };
    Slot m_slots[size_t(1) << SlotBits];
};

thread_local ShortTexts shortTexts;

// The longer texts of one record in one allocation, each a QString of its own that shares it: a library reply
// holds a few hundred thousand of them, and a record's texts come and go with the record. Each text is followed
// by its terminator, as a QString's is; a change to one copies it out (the block is shared) or, once the others
// are gone, happens in place over what they left.
// Larger texts keep an allocation of their own: a small text kept alone should not hold on to a large one.
constexpr size_t MaxBlockText = 4096;

// Neither empty nor short (see ShortTexts) nor large.
bool isBlockSize(size_t size)
{
    return size > ShortTexts::MaxLength && size <= MaxBlockText;
}

class TextBlock
{
public:
    // Room for texts whose UTF-8 sizes, one more each, add up to `units`.
    explicit TextBlock(qsizetype units)
        : m_block(units, Qt::Uninitialized)
        , m_next(reinterpret_cast<char16_t *>(m_block.data()))
    {
    }

    QString take(QByteArrayView utf8)
    {
        const qsizetype written = Detail::decodeUtf8(utf8, m_next);
        m_next[written] = u'\0';
        QString::DataPointer &block = m_block.data_ptr();
        block.d_ptr()->ref();
        QString text(QString::DataPointer(block.d_ptr(), m_next, written));
        m_next += written + 1;
        return text;
    }

private:
    QString m_block;
    char16_t *m_next;
};

template<typename M>
M &member(void *record, std::ptrdiff_t offset)
{
    return *reinterpret_cast<M *>(static_cast<char *>(record) + offset);
}

// Plain members straight from the element, the common forms inline; the rest through their own readers. A long text
// goes into `texts` where the record has one.
bool readEntry(const FieldTable::Entry &entry, void *record, std::ptrdiff_t offset, const simdjson::dom::element &value,
               TextBlock *texts, Error &error)
{
    using Kind = FieldAccess::Kind;
    const element_type type = value.type();
    switch (entry.kind) {
    case Kind::String:
        if (type == element_type::STRING) {
            const std::string_view text = value.get_string().value_unsafe();
            const QByteArrayView utf8(text.data(), qsizetype(text.size()));
            QString &out = member<QString>(record, offset);
            if (text.size() - 1 < ShortTexts::MaxLength)
                out = shortTexts.get(text.data(), text.size());
            else if (texts && isBlockSize(text.size()))
                out = texts->take(utf8);
            else
                out = fromUtf8(utf8);
            return true;
        }
        return ElementReaders::readString(value, member<QString>(record, offset), error);
    case Kind::Int32:
        return ElementReaders::readInt32(value, member<qint32>(record, offset), error);
    case Kind::Int64:
        if (type == element_type::INT64) {
            member<qint64>(record, offset) = value.get_int64().value_unsafe();
            return true;
        }
        return ElementReaders::readInt64(value, member<qint64>(record, offset), error);
    case Kind::Bool:
        return ElementReaders::readBool(value, member<bool>(record, offset), error);
    case Kind::Double:
        return ElementReaders::readDouble(value, member<double>(record, offset), error);
    case Kind::Other:
        break;
    }
    return entry.access->read(record, ValueAccess::make(value), error);
}

// A text that readEntry() puts into the record's block when it has one.
bool isBlockText(const FieldTable::Entry &entry, const simdjson::dom::element &value, size_t &size)
{
    if (entry.kind != FieldAccess::Kind::String || value.type() != element_type::STRING)
        return false;
    size = value.get_string().value_unsafe().size();
    return isBlockSize(size);
}

size_t slotHash(const quint64 *signature, size_t length)
{
    quint64 hash = (signature[0] * 0x9E3779B97F4A7C15ull) ^ (signature[1] * 0xC2B2AE3D27D4EB4Full) ^ length;
    hash ^= hash >> 29;
    return size_t(hash * 0xBF58476D1CE4E5B9ull >> 32);
}

bool sameName(const FieldTable::Entry &entry, const char *key, size_t length, const quint64 *signature)
{
    if (signature[0] != entry.signature[0] || signature[1] != entry.signature[1]
        || length != size_t(entry.folded.size()))
        return false;
    // The signature holds a name of up to 16 bytes whole; a longer one only by its ends.
    return length <= PackedLength || equalsFolded(key, entry.folded);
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
    pack(entry.folded.constData(), size_t(entry.folded.size()), entry.signature);
    packExact(entry.name.constData(), size_t(entry.name.size()), entry.exact);
    m_entries.push_back(std::move(entry));
    index();
}

// Rebuilt after each entry: tables are small and made once.
void FieldTable::index()
{
    size_t size = 16;
    while (size < m_entries.size() * 2)
        size *= 2;
    m_slots.assign(size, 0);
    const size_t mask = size - 1;
    for (size_t i = 0; i < m_entries.size(); ++i) {
        const Entry &entry = m_entries[i];
        // Never read; and of two members that fold to one name, the first declared is the one read.
        if (entry.omit == Omit::Always
            || match(entry.folded.constData(), size_t(entry.folded.size()), entry.signature))
            continue;
        size_t slot = slotHash(entry.signature, size_t(entry.folded.size())) & mask;
        while (m_slots[slot] != 0)
            slot = (slot + 1) & mask;
        m_slots[slot] = quint16(i + 1);
    }
    m_after = std::make_unique<std::atomic<quint16>[]>(m_entries.size() + 1);
    m_offsets = std::make_unique<std::atomic<std::ptrdiff_t>[]>(m_entries.size());
    for (size_t i = 0; i < m_entries.size(); ++i)
        m_offsets[i].store(UnknownOffset, std::memory_order_relaxed);
}

const FieldTable::Entry *FieldTable::match(const char *key, size_t length, const quint64 *signature) const
{
    const size_t mask = m_slots.size() - 1;
    for (size_t slot = slotHash(signature, length) & mask; m_slots[slot] != 0; slot = (slot + 1) & mask) {
        const Entry &entry = m_entries[m_slots[slot] - 1];
        if (sameName(entry, key, length, signature))
            return &entry;
    }
    return nullptr;
}

bool FieldTable::readMembers(void *record, const Value &object, Error &error) const
{
    simdjson::dom::object members;
    if (ValueAccess::element(object).get_object().get(members) != simdjson::SUCCESS)
        return error.fail(QStringLiteral("expected an object, got %1").arg(object.kindName()));
    if (m_entries.empty())
        return true;
    // The members are matched first and read after, so that the record's texts are known before the first is made:
    // two or more share one allocation (see TextBlock).
    struct Matched
    {
        const Entry *entry;
        std::string_view key;
        simdjson::dom::element value;
    };
    QVarLengthArray<Matched, 32> matched;
    qsizetype blockUnits = 0;
    int blockTexts = 0;
    size_t previous = 0;
    for (const simdjson::dom::key_value_pair member : members) {
        const char *key = member.key.data();
        const size_t length = member.key.size();
        quint64 signature[2];
        packExact(key, length, signature);
        std::atomic<quint16> &after = m_after[previous];
        const size_t guess = after.load(std::memory_order_relaxed);
        const Entry *guessed = guess != 0 ? &m_entries[guess - 1] : nullptr;
        const Entry *entry = nullptr;
        // The name as declared, letter for letter, needs no folding.
        if (guessed && length <= PackedLength && length == size_t(guessed->name.size())
            && signature[0] == guessed->exact[0] && signature[1] == guessed->exact[1]) {
            entry = guessed;
        } else if (fold(signature); guessed && sameName(*guessed, key, length, signature)) {
            entry = guessed;
        } else {
            entry = match(key, length, signature);
            if (!entry)
                continue;
            after.store(quint16(entry - m_entries.data() + 1), std::memory_order_relaxed);
        }
        previous = size_t(entry - m_entries.data()) + 1;
        matched.append(Matched{entry, member.key, member.value});
        if (size_t size = 0; isBlockText(*entry, member.value, size)) {
            blockUnits += qsizetype(size) + 1;
            ++blockTexts;
        }
    }
    std::optional<TextBlock> texts;
    if (blockTexts >= 2)
        texts.emplace(blockUnits);
    for (const Matched &item : matched) {
        const Entry &entry = *item.entry;
        const size_t index = size_t(&entry - m_entries.data());
        std::ptrdiff_t offset = 0;
        if (entry.kind != FieldAccess::Kind::Other) {
            // Where the member lies in the record is the same for every record of the table; the first record read
            // tells it, so that each later read goes there straight.
            std::atomic<std::ptrdiff_t> &known = m_offsets[index];
            offset = known.load(std::memory_order_relaxed);
            if (offset == UnknownOffset) {
                offset = static_cast<char *>(entry.access->target(record)) - static_cast<char *>(record);
                known.store(offset, std::memory_order_relaxed);
            }
        }
        if (!readEntry(entry, record, offset, item.value, texts ? &*texts : nullptr, error)) {
            error.addMember(QByteArrayView(item.key.data(), qsizetype(item.key.size())));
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

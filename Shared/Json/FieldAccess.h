#pragma once

namespace Tavrel::Shared::Json {

class Error;
class Value;
class Writer;

// One member of a record behind a type-erased face, so that the table that walks a JSON object is not a template
// and the parser stays out of the record headers. `record` points at the record (or base) that declared it.
class FieldAccess
{
public:
    // Plain members of these types (no converter) are read by the table itself, straight from the parser's
    // element: they are most of what a large reply holds.
    enum class Kind : unsigned char {
        Other,
        String,
        Int32,
        Int64,
        Bool,
        Double,
    };

    virtual ~FieldAccess() = default;
    [[nodiscard]] virtual bool read(void *record, const Value &value, Error &error) const = 0;
    virtual void write(const void *record, Writer &writer) const = 0;
    [[nodiscard]] virtual bool isNull(const void *record) const = 0;

    [[nodiscard]] virtual Kind kind() const { return Kind::Other; }
    // The member itself, for the kinds above.
    [[nodiscard]] virtual void *target(void *record) const
    {
        (void)record;
        return nullptr;
    }
};

} // namespace Tavrel::Shared::Json

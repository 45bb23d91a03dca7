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
    virtual ~FieldAccess() = default;
    [[nodiscard]] virtual bool read(void *record, const Value &value, Error &error) const = 0;
    virtual void write(const void *record, Writer &writer) const = 0;
    [[nodiscard]] virtual bool isNull(const void *record) const = 0;
};

} // namespace Tavrel::Shared::Json

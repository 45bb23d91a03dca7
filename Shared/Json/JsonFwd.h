#pragma once

// Record headers declare their field tables against these; only the record's source needs the full machinery
// (it includes Shared/Json/Json.h).
namespace Tavrel::Shared::Json {

template<typename T>
class Fields;
template<typename Base>
class Subtypes;
// How a type is read and written; types without a specialisation (or a field table) have no JSON form.
template<typename T>
struct Codec;

} // namespace Tavrel::Shared::Json

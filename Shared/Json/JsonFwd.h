#pragma once

// Record headers declare their field tables against these; only the record's source needs the full machinery
// (it includes Shared/Json/Json.h).
namespace Tavrel::Shared::Json {

template<typename T>
class Fields;
template<typename Base>
class Subtypes;
// How a type is read and written. Only the types Codec.h covers, and records with a field table, have a JSON
// form; using any other type does not compile.
template<typename T>
struct Codec;

} // namespace Tavrel::Shared::Json

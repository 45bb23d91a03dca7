#pragma once

// Record headers declare their field tables against these; only the record's source needs the full machinery.
namespace Tavrel::Shared::Json {

template<typename T>
class Fields;
template<typename Base>
class Subtypes;

} // namespace Tavrel::Shared::Json

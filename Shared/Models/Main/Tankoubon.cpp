/*
 * Ties the four members of a tankoubon to their JSON keys in one static table, built on the first
 * call and shared by later ones.
 */
#include "Shared/Models/Main/Tankoubon.h"

#include "Shared/Json/Json.h"

namespace Tavrel::Shared::Models::Main {

const Json::Fields<Tankoubon> &Tankoubon::jsonFields()
{
    static const Json::Fields<Tankoubon> fields{
        Json::field("archives", &Tankoubon::archives),
        Json::field("id", &Tankoubon::id),
        Json::field("name", &Tankoubon::name),
        Json::field("full_data", &Tankoubon::full_data),
    };
    return fields;
}

} // namespace Tavrel::Shared::Models::Main

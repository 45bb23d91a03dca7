#pragma once

#include "Shared/Json/JsonFwd.h"

#include <QString>

namespace Tavrel::Shared::Models::Main {

// The server's common answer: which operation ran, whether it worked (0/1, true/false or text on the wire), and
// an error text, read HTML-decoded (the server escapes it). Every result record of the API derives from it and
// lists these members after its own.
class GenericApiResult
{
public:
    QString operation;
    bool success = false;
    QString error;

    static const Json::Fields<GenericApiResult> &jsonFields();
};

} // namespace Tavrel::Shared::Models::Main

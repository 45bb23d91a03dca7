/*
 * Reads the integer form of an enumeration value for the name table's converter.
 */
#include "Shared/Models/EnumNameTable.h"

namespace Tavrel::Shared::Models {

bool EnumNameTable::parseInteger(QByteArrayView text, qint64 &out)
{
    qsizetype i = 0;
    bool negative = false;
    if (i < text.size() && (text[i] == '-' || text[i] == '+')) {
        negative = text[i] == '-';
        ++i;
    }
    // Rejects empty text and a lone sign. Eighteen digits stay below 10^18, so the sum below
    // cannot overflow 64 bits.
    if (i == text.size() || text.size() - i > 18)
        return false;
    qint64 value = 0;
    for (; i < text.size(); ++i) {
        if (text[i] < '0' || text[i] > '9')
            return false;
        value = value * 10 + (text[i] - '0');
    }
    out = negative ? -value : value;
    return true;
}

} // namespace Tavrel::Shared::Models

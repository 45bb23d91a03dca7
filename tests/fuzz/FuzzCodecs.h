#pragma once

#include <QByteArray>

namespace Tavrel::Fuzz {

// The image codecs registered and the image library's limits set, the way the program starts them; once.
void ensureCodecs();

// Reads the bytes through QImageReader as the format given (or as detected, for an empty format): size probe
// first, then the decode, as the program's readers do.
void readThroughImageLibrary(const QByteArray &bytes, const QByteArray &format);

} // namespace Tavrel::Fuzz

#include "Shared/Services/EncodedImageEnd.h"

#include <QtEndian>

#include <optional>

namespace Tavrel::Shared::Services {

namespace {

quint8 byteAt(QByteArrayView bytes, qsizetype at)
{
    return quint8(bytes[at]);
}

quint32 bigEndian32(QByteArrayView bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.data() + at);
}

quint32 littleEndian32(QByteArrayView bytes, qsizetype at)
{
    return qFromLittleEndian<quint32>(bytes.data() + at);
}

// Markers without a length: the start and end of the image, the restarts and TEM.
bool isStandalone(quint8 marker)
{
    return marker == 0xD8 || marker == 0xD9 || marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7);
}

bool jpegCutShort(QByteArrayView bytes)
{
    qsizetype at = 2;
    while (true) {
        // Fill bytes may stand before a marker.
        while (at < bytes.size() && byteAt(bytes, at) == 0xFF)
            ++at;
        if (at >= bytes.size())
            return true;
        const quint8 marker = byteAt(bytes, at++);
        if (marker == 0xD9)
            return false;
        if (isStandalone(marker))
            continue;
        if (bytes.size() - at < 2)
            return true;
        const qsizetype length = (qsizetype(byteAt(bytes, at)) << 8) | byteAt(bytes, at + 1);
        if (length < 2 || bytes.size() - at < length)
            return true;
        at += length;
        if (marker != 0xDA)
            continue;
        // The scan's coded data: an 0xFF in it is followed by 0x00 or a restart; anything else is the next
        // marker.
        while (true) {
            while (at < bytes.size() && byteAt(bytes, at) != 0xFF)
                ++at;
            if (bytes.size() - at < 2)
                return true;
            const quint8 next = byteAt(bytes, at + 1);
            if (next == 0x00 || (next >= 0xD0 && next <= 0xD7) || next == 0xFF) {
                at += next == 0xFF ? 1 : 2;
                continue;
            }
            ++at;
            break;
        }
    }
}

bool pngCutShort(QByteArrayView bytes)
{
    // Each chunk: a 4-byte length, the type, the data, a 4-byte check sum.
    qsizetype at = 8;
    while (bytes.size() - at >= 12) {
        const quint64 length = bigEndian32(bytes, at);
        if (length + 12 > quint64(bytes.size() - at))
            return true;
        if (bytes.sliced(at + 4, 4) == "IEND")
            return false;
        at += qsizetype(length) + 12;
    }
    return true;
}

// Past a run of GIF sub-blocks (each a length byte and its bytes, the last of length 0); none when cut short.
std::optional<qsizetype> afterSubBlocks(QByteArrayView bytes, qsizetype at)
{
    while (at < bytes.size()) {
        const quint8 length = byteAt(bytes, at);
        at += 1 + length;
        if (length == 0)
            return at;
    }
    return std::nullopt;
}

qsizetype colourTableLength(quint8 flags)
{
    return (flags & 0x80) ? 3 * (qsizetype(1) << ((flags & 0x07) + 1)) : 0;
}

bool gifCutShort(QByteArrayView bytes)
{
    if (bytes.size() < 13)
        return true;
    qsizetype at = 13 + colourTableLength(byteAt(bytes, 10));
    while (at < bytes.size()) {
        const quint8 block = byteAt(bytes, at);
        if (block == 0x3B)
            return false;
        std::optional<qsizetype> after;
        if (block == 0x21) {
            after = afterSubBlocks(bytes, at + 2);
        } else if (block == 0x2C) {
            if (bytes.size() - at < 11)
                return true;
            // The descriptor, its colour table, the code size, then the image data.
            after = afterSubBlocks(bytes, at + 11 + colourTableLength(byteAt(bytes, at + 9)));
        } else {
            // Not a block of the format: damaged rather than short, which the decoder tells.
            return false;
        }
        if (!after)
            return true;
        at = *after;
    }
    return true;
}

// Boxes of ISO base media files: a 4-byte length (1: an 8-byte one follows the type; 0: up to the end), then the
// type. A file cut between two boxes ends well; it is whole only with the box that holds the image: the media
// data of AVIF and HEIF, the code stream (or its last part) of JPEG XL.
bool boxesCutShort(QByteArrayView bytes, bool jpegXl)
{
    qsizetype at = 0;
    bool image = false;
    while (at < bytes.size()) {
        if (bytes.size() - at < 8)
            return true;
        const QByteArrayView type = bytes.sliced(at + 4, 4);
        if (jpegXl ? type == "jxlc" : type == "mdat")
            image = true;
        // A part of the code stream: the high bit of its 4-byte index marks the last one.
        if (jpegXl && type == "jxlp" && bytes.size() - at >= 12 && (byteAt(bytes, at + 8) & 0x80))
            image = true;
        quint64 length = bigEndian32(bytes, at);
        if (length == 0)
            return !image;
        if (length == 1) {
            if (bytes.size() - at < 16)
                return true;
            length = (quint64(bigEndian32(bytes, at + 8)) << 32) | bigEndian32(bytes, at + 12);
        }
        if (length < 8)
            return false;
        if (length > quint64(bytes.size() - at))
            return true;
        at += qsizetype(length);
    }
    return !image;
}

} // namespace

bool EncodedImageEnd::isCutShort(QByteArrayView bytes)
{
    if (bytes.size() >= 3 && bytes.first(3) == "\xFF\xD8\xFF")
        return jpegCutShort(bytes);
    if (bytes.startsWith(QByteArrayView("\x89PNG\r\n\x1a\n", 8)))
        return pngCutShort(bytes);
    if (bytes.startsWith("GIF87a") || bytes.startsWith("GIF89a"))
        return gifCutShort(bytes);
    if (bytes.size() >= 12 && bytes.first(4) == "RIFF" && bytes.sliced(8, 4) == "WEBP")
        return quint64(littleEndian32(bytes, 4)) + 8 > quint64(bytes.size());
    if (bytes.size() >= 6 && bytes.first(2) == "BM")
        return littleEndian32(bytes, 2) > quint64(bytes.size());
    if (bytes.size() >= 8 && (bytes.sliced(4, 4) == "ftyp" || bytes.sliced(4, 4) == "JXL "))
        return boxesCutShort(bytes, bytes.sliced(4, 4) == "JXL ");
    return false;
}

} // namespace Tavrel::Shared::Services

/*
 * Builds zip files in memory and reads them back through libzip, with no file on disk. build()
 * lets libzip write into a growable buffer source and then copies the finished bytes out; read()
 * opens given bytes and unpacks the entries in archive order. Both give a whole result or
 * std::nullopt, and most of their steps deal with who frees a source or an archive on failure.
 */
#include "tools/FakeServer/FakeZip.h"

#include <zip.h>

#include <memory>

namespace Tavrel::Tools {

namespace {

struct SourceFree
{
    void operator()(zip_source_t *source) const { zip_source_free(source); }
};
using SourcePtr = std::unique_ptr<zip_source_t, SourceFree>;

} // namespace

std::optional<QByteArray> FakeZip::build(const QList<Entry> &entries)
{
    zip_error_t error;
    zip_error_init(&error);
    SourcePtr buffer(zip_source_buffer_create(nullptr, 0, 0, &error));
    if (!buffer) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    // On success the archive takes over a reference to the source. On failure it does not, and
    // SourcePtr frees the buffer on return.
    zip_t *archive = zip_open_from_source(buffer.get(), ZIP_TRUNCATE, &error);
    zip_error_fini(&error);
    if (!archive)
        return std::nullopt;
    // zip_close() would free the buffer source; we still need to read the finished file out of it.
    zip_source_keep(buffer.get());

    // libzip reads the entry data only in zip_close(), so every entry's bytes must outlive that call.
    for (const Entry &entry : entries) {
        // The final 0 tells libzip not to free the bytes, which still belong to the caller's
        // entries.
        zip_source_t *data = zip_source_buffer(archive, entry.data.constData(), zip_uint64_t(entry.data.size()), 0);
        if (!data) {
            zip_discard(archive);
            return std::nullopt;
        }
        // With the overwrite flag, a second entry of the same name replaces the first instead of
        // failing.
        const zip_int64_t index = zip_file_add(archive, entry.name.toUtf8().constData(), data,
                                               ZIP_FL_ENC_UTF_8 | ZIP_FL_OVERWRITE);
        // zip_file_add() takes over `data` only when it succeeds, so here it must be freed by hand
        // before the archive is discarded.
        if (index < 0) {
            zip_source_free(data);
            zip_discard(archive);
            return std::nullopt;
        }
        zip_set_file_compression(archive, zip_uint64_t(index), entry.compress ? ZIP_CM_DEFLATE : ZIP_CM_STORE, 0);
        // A fixed time keeps the bytes of an archive the same from run to run.
        zip_file_set_mtime(archive, zip_uint64_t(index), 1600000000, 0);
    }
    // A failed zip_close() leaves the archive open, so it still has to be discarded.
    if (zip_close(archive) != 0) {
        zip_discard(archive);
        return std::nullopt;
    }

    if (zip_source_open(buffer.get()) != 0)
        return std::nullopt;
    QByteArray out;
    if (zip_source_seek(buffer.get(), 0, SEEK_END) == 0) {
        const zip_int64_t size = zip_source_tell(buffer.get());
        if (size >= 0 && zip_source_seek(buffer.get(), 0, SEEK_SET) == 0) {
            out.resize(qsizetype(size));
            const zip_int64_t got = zip_source_read(buffer.get(), out.data(), zip_uint64_t(size));
            if (got != size)
                out.clear();
        }
    }
    zip_source_close(buffer.get());
    // `out` is also empty after a failed seek or a short read, so those failures end here, once
    // the source is closed.
    if (out.isEmpty())
        return std::nullopt;
    return out;
}

std::optional<QList<FakeZip::Entry>> FakeZip::read(const QByteArray &zip)
{
    // libzip takes zero bytes for an empty archive; a download of zero bytes is no zip file.
    if (zip.isEmpty())
        return std::nullopt;
    zip_error_t error;
    zip_error_init(&error);
    zip_source_t *source = zip_source_buffer_create(zip.constData(), zip_uint64_t(zip.size()), 0, &error);
    if (!source) {
        zip_error_fini(&error);
        return std::nullopt;
    }
    // The consistency check makes libzip refuse archives whose headers contradict each other. The
    // source points into `zip`, which must stay unchanged until the archive is discarded.
    zip_t *archive = zip_open_from_source(source, ZIP_RDONLY | ZIP_CHECKCONS, &error);
    zip_error_fini(&error);
    if (!archive) {
        zip_source_free(source);
        return std::nullopt;
    }
    QList<Entry> entries;
    const zip_int64_t count = zip_get_num_entries(archive, 0);
    for (zip_int64_t i = 0; i < count; ++i) {
        zip_stat_t stat;
        zip_stat_init(&stat);
        if (zip_stat_index(archive, zip_uint64_t(i), 0, &stat) != 0) {
            zip_discard(archive);
            return std::nullopt;
        }
        Entry entry;
        entry.name = QString::fromUtf8(stat.name);
        // Any method other than plain storing counts as compressed, not just the deflate that
        // build() writes.
        entry.compress = stat.comp_method != ZIP_CM_STORE;
        zip_file_t *file = zip_fopen_index(archive, zip_uint64_t(i), 0);
        if (!file) {
            zip_discard(archive);
            return std::nullopt;
        }
        entry.data.resize(qsizetype(stat.size));
        const zip_int64_t got = zip_fread(file, entry.data.data(), stat.size);
        zip_fclose(file);
        // One short or failed read rejects the whole archive, so a caller does not get a partial
        // list. An empty entry passes, as 0 bytes are expected and read.
        if (got != zip_int64_t(stat.size)) {
            zip_discard(archive);
            return std::nullopt;
        }
        entries.append(entry);
    }
    // Nothing was changed, so the archive is discarded rather than closed; this frees the source
    // as well.
    zip_discard(archive);
    return entries;
}

} // namespace Tavrel::Tools

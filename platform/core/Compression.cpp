/*
 * Packs bytes with zstd at level 1 into a buffer sized to the worst-case bound and then trims it;
 * unpacking needs the caller to supply the exact original size.
 */
#include "core/Compression.h"

#include <zstd.h>

namespace kit {

bool compressBytes(std::string_view bytes, std::string& out)
{
    out.resize(ZSTD_compressBound(bytes.size()));
    const std::size_t written = ZSTD_compress(out.data(), out.size(), bytes.data(), bytes.size(), 1);
    if (ZSTD_isError(written)) {
        out.clear();
        return false;
    }
    out.resize(written);
    out.shrink_to_fit();
    return true;
}

bool decompressBytes(std::string_view packed, std::size_t size, std::string& out)
{
    out.resize(size);
    const std::size_t read = ZSTD_decompress(out.data(), size, packed.data(), packed.size());
    // A pack holding fewer bytes than size also fails, so out never keeps a zero-filled tail.
    if (ZSTD_isError(read) || read != size) {
        out.clear();
        return false;
    }
    return true;
}

} // namespace kit

#pragma once

// Bytes kept packed while nothing reads them (the record of an edit over a
// long document): zstd at its fastest level, which packs the program's
// stored form several times over far faster than the edit makes it.

#include <cstddef>
#include <string>
#include <string_view>

namespace kit {

// The bytes packed into out; false, with out empty, when they could not be.
bool compressBytes(std::string_view bytes, std::string& out);
// The `size` bytes a pack holds, into out; false, with out empty, for a pack
// that does not hold exactly that many.
bool decompressBytes(std::string_view packed, std::size_t size, std::string& out);

} // namespace kit

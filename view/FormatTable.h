#pragma once

// The tables of date and of time formats that the date and time panel lists
// ("DateFormats.table", "TimeFormats.table" in the resources folder): a
// property-list array of strings, such as ( "%Y-%m-%d", "%B %D, %Y" ).
// A table that cannot be read is no table: the reader answers an empty
// list and says why, and the panel lists only the preferred format.

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

// Files above this size are not read at all.
inline constexpr std::size_t FormatTableMaxBytes = 1024 * 1024;
// Entries past this many are dropped (a panel row each).
inline constexpr std::size_t FormatTableMaxEntries = 1000;

// The strings of the array in the bytes; empty, with the reason in error,
// when the bytes are not one array of strings in UTF-8 (unterminated,
// nested, holding NUL bytes, or too large). Entries past the limit are
// dropped and error says so, the first ones kept.
std::vector<std::string> readFormatTable(std::string_view bytes, std::string* error = nullptr);

// The table of that name in the resources folder; a missing or unreadable
// one is empty (the reason goes to standard error, naming the file).
std::vector<std::string> loadFormatTable(const std::string& name);

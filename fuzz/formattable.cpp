// A table of date or time formats, read from the resources folder as the
// date and time panel reads "DateFormats.table" and "TimeFormats.table".

#include "FuzzInput.h"

#include "foundation/ZYNTime.h"
#include "view/FormatTable.h"

#include <cstdlib>
#include <ctime>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    setenv("SCRIVLY_RESOURCES", fuzz::scratchFolder().c_str(), 1);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    std::string error;
    const std::vector<std::string> table = readFormatTable(bytes, &error);
    if (table.size() > FormatTableMaxEntries)
        fuzz::fail("more entries kept than the limit");
    if (bytes.size() > FormatTableMaxBytes && (!table.empty() || error.empty()))
        fuzz::fail("a table above the size limit was read");
    if (table.empty() && !bytes.empty() && error.empty() && bytes.find('(') == std::string_view::npos)
        fuzz::fail("bytes without an array were read without a reason");

    // The same bytes as a file of the resources folder give the same list.
    if (!fuzz::writeFile(fuzz::scratchFolder() + "/FuzzFormats.table", bytes))
        fuzz::fail("cannot write the format table");
    if (loadFormatTable("FuzzFormats") != table)
        fuzz::fail("a table file reads differently from its bytes");

    // Every kept entry is a format the panel shows a sample of.
    std::tm time{};
    time.tm_year = 126;
    time.tm_mday = 11;
    for (const std::string& format : table) {
        if (format.find('\0') != std::string::npos)
            fuzz::fail("an entry holds a NUL byte");
        (void)ZYNStrfTime(format, time);
    }
    return 0;
}

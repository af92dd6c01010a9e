// The "dbfile" filter over any bytes: unless the input is markup already,
// the output is text without control bytes but tab and line feed, ended by
// field and record codes only, every record ended, and never more than the
// input can account for.

#include "FuzzInput.h"

#include "bundles/convala/dbfile/DBFileFilter.h"

#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const DBFileFilter::Result result = DBFileFilter::markupOfDelimitedText(bytes);
    if (size >= 2 && bytes[0] == 27 && bytes[1] == 29) {
        if (result.markup != bytes)
            fuzz::fail("markup did not pass through");
        return 0;
    }
    const std::string& out = result.markup;
    bool inRecord = false;
    std::size_t codes = 0;
    std::size_t textBytes = 0;
    for (std::size_t i = 0; i < out.size();) {
        const auto byte = static_cast<unsigned char>(out[i]);
        if (byte == 27) {
            if (i + 5 >= out.size())
                fuzz::fail("a cut code");
            const std::string code = out.substr(i + 2, 3);
            if (out[i + 1] != 29 || out[i + 5] != 30 || (code != "FLD" && code != "REC"))
                fuzz::fail("a code the filter does not write");
            inRecord = code == "FLD";
            ++codes;
            i += 6;
            continue;
        }
        if (byte < 0x20 && byte != '\t' && byte != '\n')
            fuzz::fail("a control byte in the text");
        inRecord = true;
        ++textBytes;
        ++i;
    }
    if (inRecord)
        fuzz::fail("a record without its end");
    // A field ends at a separator, a line end or the end, a record at a
    // line end or the end; a character takes at least one input byte, and
    // a field that ends in a blank gets one more.
    if (codes > 2 * size + 2 || textBytes > size + codes)
        fuzz::fail("more output than the input holds");
    return 0;
}

// The two converters the interchange writer offers the filter services, over
// any bytes: a picture message (code, blank, path) answers printable
// hexadecimal digits of a regular file or nothing, and interchange contents
// answer their main file or nothing.

#include "FuzzInput.h"

#include "bundles/convala/icf/ICFExportMethods.h"

#include "core/Pasteboard.h"
#include "document/ZynDocumentContents.h"

#include <algorithm>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    fuzz::Input input(data, size);
    const std::string message = input.bytes(input.byte());
    if (const std::optional<std::string> stream = ICFExportMethods::pictureStreamForMessage(message)) {
        if (stream->size() % 2 != 0 || stream->size() > 2 * ICFExportMethods::MaxPictureBytes)
            fuzz::fail("a picture stream of no whole bytes or past the bound");
        if (!std::all_of(stream->begin(), stream->end(), [](char c) {
                return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
            }))
            fuzz::fail("a picture stream with more than hexadecimal digits");
    }
    // The rest as serialized contents, through the registered converter.
    static const bool registered = [] {
        ICFExportMethods::registerServices();
        return true;
    }();
    (void)registered;
    kit::Pasteboard& filtered = kit::Pasteboard::pasteboardByFilteringData(input.rest(), ZynICFPboardType);
    (void)filtered.dataForType(ZYNCreateDocContentsPboardType(ICFExportMethods::ICFFileFormat));
    filtered.releaseGlobally();
    return 0;
}

/*
 * Reads the next token into the element and returns the stream.
 */
#include "bundles/convala/markup/HTMLMarkupStream.h"

#include "bundles/convala/markup/ZynToken.h"

HTMLMarkupStream* HTMLMarkupStream::getNextElement(ZynToken* element)
{
    getNextToken(element);
    return this;
}

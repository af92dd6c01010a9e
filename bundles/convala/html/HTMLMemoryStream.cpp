/*
 * Prints tag pieces and point lengths through printf to standard output.
 */
#include "bundles/convala/html/HTMLMemoryStream.h"

#include <string>

void HTMLMemoryStream::writeBeginToken() { printf("<"); }

void HTMLMemoryStream::writeOpenToken(std::string_view name)
{
    // The view need not end in a null byte, so %s gets a terminated copy.
    const std::string copy(name);
    printf("<%s", copy.c_str());
}

void HTMLMemoryStream::writeSimpleToken(std::string_view name)
{
    const std::string copy(name);
    printf("<%s>", copy.c_str());
}

void HTMLMemoryStream::writeArgumentSeparator() { printf(" "); }

void HTMLMemoryStream::writeEndToken() { printf(">"); }

void HTMLMemoryStream::writeTwips(float points) { printf("%d ", static_cast<int>(points * 20.0f)); }

// 72 points make an inch: 36 points print as 5.
void HTMLMemoryStream::writeTenths(float points) { printf("%d ", static_cast<int>(points / 7.2f)); }

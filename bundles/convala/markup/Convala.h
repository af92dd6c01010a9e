#pragma once

// The bundle's principal class. Loading the bundle makes its classes known
// and sets the program's hooks to the bundle's operations: the text
// selection's RTF writer (copying text as RTF), the RTF-to-text filter
// service and the status of a long read. Its formats (RTF, RTFD, HTML, the
// interchange format, merge records and plain text) are rows it adds to a
// registry it is handed; until the RTF reader is there, pasted RTF and
// text go the program's own way. The paragraph's step before a character
// is added stays the program's until the RTF reader brings the bundle's.

#include "core/Object.h"
#include "foundation/FormatRegistry.h"

#include <string>

class Convala : public kit::Object, public FormatProvider {
public:
    std::string className() const override { return "Convala"; }

    // The class set-ups and the hooks; once per process is enough, more
    // does no harm.
    static void installHooks();
    // The HTML reader's handlers.
    static void installHTMLHooks();
    // The bundle's rows, in the order paste prefers them; after
    // installHooks (the rows that read through the RTF reader's dispatcher
    // come only once it is there). Again replaces them.
    static void registerFormats(FormatRegistry& formats);
    void provideFormats(FormatRegistry& formats) const override;
};

/*
 * Answers whether an RTF control word is in either of two fixed word lists, by binary search over
 * sorted arrays. Compile-time checks stop the build if either array falls out of strict byte
 * order, since binary_search would then miss words. Every word of the content list also appears in
 * the first list, but holdsContent looks only at its own list. Matching is exact and
 * case-sensitive.
 */
#include "bundles/convala/markup/ZynDestinations.h"

#include <algorithm>
#include <iterator>

namespace {

// Sorted, for a binary search.
constexpr std::string_view NonTextDestinations[] = {
    "aftncn", "aftnsep", "aftnsepc", "annotation", "atnauthor", "atndate", "atnicn", "atnid", "atnparent",
    "atnref", "atntime", "atrfend", "atrfstart", "author", "background", "bkmkend", "bkmkstart", "blipuid",
    "buptim", "category", "colorschememapping", "colortbl", "comment", "company", "creatim", "datafield",
    "datastore", "defchp", "defpap", "doccomm", "docvar", "ebcend", "ebcstart", "factoidname", "falt", "fchars",
    "ffdeftext", "ffentrymcr", "ffexitmcr", "ffformat", "ffhelptext", "ffl", "ffname", "ffstattext", "file",
    "filetbl", "fldinst", "fldtype", "fname", "fontemb", "fontfile", "fonttbl", "footer", "footerf", "footerl",
    "footerr", "formfield", "ftncn", "ftnsep", "ftnsepc", "generator", "gridtbl", "header", "headerf", "headerl",
    "headerr", "hl", "hlfr", "hlinkbase", "hlloc", "hlsrc", "htmltag", "info", "keycode", "keywords",
    "latentstyles", "lchars", "levelnumbers", "leveltext", "lfolevel", "list", "listlevel", "listname",
    "listoverride", "listoverridetable", "listpicture", "liststylename", "listtable", "lsdlockedexcept",
    "mailmerge", "manager", "mhtmltag", "mmathPr", "nesttableprops", "nextfile", "nonesttables", "nonshppict",
    "objalias", "objclass", "objdata", "object", "objname", "objsect", "objtime", "oldcprops", "oldpprops",
    "oldsprops", "oldtprops", "oleclsid", "operator", "panose", "password", "passwordhash", "pgdsctbl", "pgp",
    "pgptbl", "picprop", "pict", "pn", "pnseclvl", "pntxta", "pntxtb", "printim", "private", "propname", "protend",
    "protstart", "protusertbl", "pxe", "revtbl", "revtim", "rsidtbl", "rxe", "sn", "sp", "staticval", "stylesheet",
    "subject", "sv", "svb", "tc", "template", "themedata", "title", "txe", "ud", "userprops", "wgrffmtfilter",
    "windowcaption", "writereservation", "writereservhash", "xe", "xform", "xmlattrname", "xmlattrvalue",
    "xmlclose", "xmlname", "xmlnstbl", "xmlopen"
};

// These are the destinations whose skipping drops content the document would show. The list is
// searched on its own, so a word added here has to be in NonTextDestinations as well.
constexpr std::string_view ContentDestinations[] = {
    "annotation", "footer", "footerf", "footerl", "footerr", "header", "headerf", "headerl", "headerr", "object",
    "pict",
};

constexpr bool sorted(const std::string_view* first, const std::string_view* last)
{
    // Each neighbouring pair must be strictly ascending, so a duplicate fails the check as well as
    // a misplaced word.
    for (const std::string_view* at = first; at + 1 < last; ++at)
        if (!(at[0] < at[1]))
            return false;
    return true;
}
// Because the check runs at compile time, an unsorted edit stops the build instead of making
// lookups miss words.
static_assert(sorted(std::begin(NonTextDestinations), std::end(NonTextDestinations)));
static_assert(sorted(std::begin(ContentDestinations), std::end(ContentDestinations)));

} // namespace

bool ZynDestinations::isNonText(std::string_view word)
{
    // Matches whole words only: pn is found, pntext is not.
    return std::binary_search(std::begin(NonTextDestinations), std::end(NonTextDestinations), word);
}

bool ZynDestinations::holdsContent(std::string_view word)
{
    // Works independently of isNonText and answers by this short list alone.
    return std::binary_search(std::begin(ContentDestinations), std::end(ContentDestinations), word);
}

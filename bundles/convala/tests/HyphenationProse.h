#pragma once

// Three paragraphs of long words that a justified, hyphenated column of a
// Letter page splits across lines: text whose layout depends on hyphenation.

namespace convala_test {

inline const char* const HyphenationProse[] = {
    "Typesetting international correspondence demands extraordinary responsibility from every word "
    "processor, because justified paragraphs without hyphenation leave conspicuous rivers between "
    "characteristically unbreakable multisyllabic expressions, and administrative documentation "
    "frequently contains institutionalised terminology.",
    "Comprehensive specifications describe telecommunications infrastructure, interdisciplinary "
    "considerations and unconventional typographical arrangements; experienced compositors "
    "nevertheless recommend straightforward measurements, consistent indentation and "
    "understandable punctuation throughout.",
    "Hyphenation algorithms distinguish prefixes, suffixes and roots: incomprehensibility, "
    "internationalisation, counterrevolutionary, photosynthesis, thermodynamics, electroencephalography "
    "and disestablishmentarianism break between syllables, whereas abbreviations never do.",
};

} // namespace convala_test

#pragma once

// The grammar of merge tokens, read the same way by the merge and by the
// insert-merge panel. A token's name is the text between the first and the
// last byte of its word ("«" and "»" of the documents' set).

#include <string>
#include <string_view>
#include <vector>

class TextWord;

namespace MergeTokens {

// The name of a merge-token word; empty for a text shorter than two bytes.
std::string nameOfToken(const TextWord& word);

// Field value compared with the comparison value byte by byte ("10" < "9");
// a nil value (null) is false, a nil field value the empty string, and an
// operator outside the six false.
bool evaluateIfExpression(const std::string* fieldValue, const std::string* value, std::string_view op);

enum class Kind { Field, If, EndIf, NextRec };
Kind kindOfName(std::string_view name);

struct IfToken {
    bool wellFormed = false; // "IF" then a field and an operator at least
    std::string field;
    std::string op;
    bool hasValue = false;
    std::string value;
};
// "IF ", then the longest of the field names that stands next (else one
// word), then the operator, then the rest as the value: names and values
// with spaces read whole, and four one-word parts read as four parts.
IfToken parseIf(std::string_view name, const std::vector<std::string>& fieldNames);

} // namespace MergeTokens

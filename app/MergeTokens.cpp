/*
 * Reads merge tokens: a word's name is its text less the first and last byte, and a name is
 * classed as ENDIF, NEXTREC, IF or else a field. parseIf splits an IF name into field, operator
 * and optional value: first as four single-space words, then by the longest given field name
 * followed by an operator, then by its first word. evaluateIfExpression then compares a record's
 * field value under the parsed operator. The functions keep no state.
 */
#include "app/MergeTokens.h"

#include "text/TextWord.h"

#include <algorithm>

namespace MergeTokens {

namespace {

constexpr std::string_view kOperators[] = {"==", "!=", ">", ">=", "<", "<="};

bool isOperator(std::string_view op)
{
    return std::find(std::begin(kOperators), std::end(kOperators), op) != std::end(kOperators);
}

// Each single space separates, so "a  b" gives {"a", "", "b"}, a trailing space gives an empty
// last part, and empty text gives one empty part.
std::vector<std::string_view> splitAtSpaces(std::string_view text)
{
    std::vector<std::string_view> parts;
    std::size_t from = 0;
    while (true) {
        const std::size_t space = text.find(' ', from);
        parts.push_back(text.substr(from, space == std::string_view::npos ? std::string_view::npos : space - from));
        if (space == std::string_view::npos)
            return parts;
        from = space + 1;
    }
}

} // namespace

std::string nameOfToken(const TextWord& word)
{
    const int length = word.textLength();
    if (length < 2 || !word.text())
        return {};
    // A 6-byte text gives its 4 middle bytes; a 2-byte text gives an empty name.
    return std::string(word.text() + 1, std::size_t(length - 2));
}

bool evaluateIfExpression(const std::string* fieldValue, const std::string* value, std::string_view op)
{
    if (!value)
        return false;
    const std::string empty;
    // A null field value counts as empty: with a value of "" and "==", the result is true.
    const int order = (fieldValue ? *fieldValue : empty).compare(*value);
    if (op == "==")
        return order == 0;
    if (op == "!=")
        return order != 0;
    if (op == ">")
        return order > 0;
    if (op == ">=")
        return order >= 0;
    if (op == "<")
        return order < 0;
    if (op == "<=")
        return order <= 0;
    return false;
}

Kind kindOfName(std::string_view name)
{
    if (name == "ENDIF")
        return Kind::EndIf;
    if (name == "NEXTREC")
        return Kind::NextRec;
    // "IFX" stays a field; only a bare "IF" or "IF " followed by more text is an IF.
    if (name == "IF" || name.starts_with("IF "))
        return Kind::If;
    return Kind::Field;
}

IfToken parseIf(std::string_view name, const std::vector<std::string>& fieldNames)
{
    IfToken token;
    if (!name.starts_with("IF "))
        return token;
    const std::string_view rest = name.substr(3);
    const std::vector<std::string_view> parts = splitAtSpaces(name);
    // "IF Name == Smith" gives field "Name", op "==", value "Smith" without looking at the field
    // names.
    if (parts.size() == 4 && !parts[1].empty() && isOperator(parts[2]) && !parts[3].empty()) {
        token = {true, std::string(parts[1]), std::string(parts[2]), true, std::string(parts[3])};
        return token;
    }
    // The longest field name that is followed by an operator.
    std::size_t fieldLength = 0;
    // With fields "First" and "First Name" and rest "First Name != Ann", only "First Name" is
    // followed by an operator word, so it wins.
    for (const std::string& field : fieldNames) {
        if (field.size() <= fieldLength || !rest.starts_with(field))
            continue;
        if (rest.size() == field.size() || rest[field.size()] != ' ')
            continue;
        const std::string_view after = rest.substr(field.size() + 1);
        if (isOperator(after.substr(0, after.find(' '))))
            fieldLength = field.size();
    }
    // No field name matched: the first word is the field; without a space it spans the rest and
    // the next check rejects it.
    if (fieldLength == 0)
        fieldLength = std::min(rest.find(' '), rest.size());
    if (fieldLength == 0 || fieldLength >= rest.size())
        return token; // "IF", "IF Name": no operator
    token.field = std::string(rest.substr(0, fieldLength));
    const std::string_view afterField = rest.substr(fieldLength + 1);
    const std::size_t space = afterField.find(' ');
    // The operator is not checked against the six here; evaluateIfExpression gives false for any
    // other. "IF a ==" is well formed with no value.
    token.op = std::string(afterField.substr(0, space));
    if (token.op.empty())
        return token;
    token.wellFormed = true;
    // The value keeps its spaces and may be empty, as in "IF a == ".
    if (space != std::string_view::npos) {
        token.hasValue = true;
        token.value = std::string(afterField.substr(space + 1));
    }
    return token;
}

} // namespace MergeTokens

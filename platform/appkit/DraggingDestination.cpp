/*
 * Finds the view that takes a drag at a point, and turns file-name lists into and out of the
 * quoted property-list text the file-names pasteboard type carries. destinationAt walks from the
 * view hit at the point up through its superviews and returns the first destination whose
 * registered types the pasteboard offers, using acceptsTypesOf as that test.
 * filenamesFromPropertyList reads back any list that filenamesPropertyList writes, including the
 * empty one, "()".
 */
#include "appkit/DraggingDestination.h"

#include "appkit/View.h"
#include "appkit/Window.h"
#include "core/Pasteboard.h"

namespace kit {

bool DraggingDestination::acceptsTypesOf(const Pasteboard& pboard) const
{
    // An empty registration takes nothing, and the pasteboard is then not asked at all.
    return !draggedTypes_.empty() && !pboard.availableTypeFromArray(draggedTypes_).empty();
}

DraggingDestination* DraggingDestination::destinationAt(Window& window, Point point, const Pasteboard& pboard)
{
    View* content = window.contentView();
    if (!content)
        return nullptr;
    // A view that is not itself a destination may name one through "draggingDestination". A
    // destination that refuses the pasteboard's types lets the search go on upward instead of
    // ending it.
    for (View* view = content->hitTest(point); view; view = view->superview()) {
        auto* destination = dynamic_cast<DraggingDestination*>(view);
        if (!destination && view->respondsToSelector("draggingDestination"))
            destination = dynamic_cast<DraggingDestination*>(view->performSelector("draggingDestination"));
        if (destination && destination->acceptsTypesOf(pboard))
            return destination;
    }
    return nullptr;
}

std::string filenamesPropertyList(const std::vector<std::string>& paths)
{
    std::string out = "(";
    // Paths are joined by ", ", and only '"' and '\' get a backslash before them, so the path a"b
    // is written as ("a\"b").
    for (std::size_t k = 0; k < paths.size(); ++k) {
        if (k)
            out += ", ";
        out += '"';
        for (char c : paths[k]) {
            if (c == '"' || c == '\\')
                out += '\\';
            out += c;
        }
        out += '"';
    }
    out += ")";
    return out;
}

std::optional<std::vector<std::string>> filenamesFromPropertyList(const std::string& data)
{
    std::vector<std::string> paths;
    std::size_t k = 0;
    auto blanks = [&] {
        while (k < data.size() && (data[k] == ' ' || data[k] == '\n' || data[k] == '\t' || data[k] == '\r'))
            ++k;
    };
    blanks();
    if (k >= data.size() || data[k] != '(')
        return std::nullopt;
    ++k;
    blanks();
    if (k < data.size() && data[k] == ')') {
        ++k;
    } else {
        // Blanks may stand around items and commas. After a comma a quote must follow, so ("/a",)
        // fails.
        for (;;) {
            blanks();
            if (k >= data.size() || data[k] != '"')
                return std::nullopt;
            ++k;
            std::string path;
            for (;;) {
                if (k >= data.size())
                    return std::nullopt;
                char c = data[k++];
                if (c == '"')
                    break;
                // A backslash takes the next character as it is, whatever it is. A backslash as
                // the data's last character fails.
                if (c == '\\') {
                    if (k >= data.size())
                        return std::nullopt;
                    c = data[k++];
                }
                path += c;
            }
            paths.push_back(std::move(path));
            blanks();
            if (k < data.size() && data[k] == ',') {
                ++k;
                continue;
            }
            if (k < data.size() && data[k] == ')') {
                ++k;
                break;
            }
            return std::nullopt;
        }
    }
    blanks();
    // Anything but blanks after the closing parenthesis makes the whole data fail.
    if (k != data.size())
        return std::nullopt;
    return paths;
}

} // namespace kit

#pragma once

// What every object handed to remote clients is: a stand-in for one real
// object of the program, which it watches without owning. Once the real
// object is gone the proxy answers nil for it, and every request to it is
// refused instead of reaching freed memory or another object.

#include <cstdint>
#include <vector>

class LayoutDocument;

class RemoteProxy {
public:
    // The handle kinds of the wire; the root's handle is (Root, 0).
    enum Kind : std::uint8_t { Root = 0, Document = 1, Flow = 2, Paragraph = 3, Style = 4, Selection = 5 };

    virtual ~RemoteProxy() = default;
    virtual Kind kind() const = 0;
    // The real object, nil once it is gone.
    virtual const void* realObject() const = 0;
    // The open documents a change made through the proxy changes: its own
    // document; for a style, every document that holds or uses it.
    virtual std::vector<LayoutDocument*> changedDocuments() const { return {}; }
};

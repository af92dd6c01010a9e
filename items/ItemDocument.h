#pragma once

// What an item read into a document asks of the document itself, before it
// stands on any of its pages. An adapter the page-layout document owns
// answers it.

#include <string>

class ItemHost;

class ItemDocument {
public:
    virtual ~ItemDocument() = default;

    // The master page, where a picture read without a page of its own goes.
    virtual ItemHost* masterHost() const = 0;
    // A picture's custom colours become the document's.
    virtual void addCustomColor(const std::string& name) = 0;
};

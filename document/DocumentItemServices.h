#pragma once

// What an item read into a layout document asks of it before it stands on
// one of its pages, answered for the document that owns this.

#include "items/ItemDocument.h"

class LayoutDocument;

class DocumentItemServices final : public ItemDocument {
public:
    explicit DocumentItemServices(LayoutDocument& document) : document_(document) {}
    DocumentItemServices(const DocumentItemServices&) = delete;
    DocumentItemServices& operator=(const DocumentItemServices&) = delete;

    LayoutDocument& document() const { return document_; }

    ItemHost* masterHost() const override;
    void addCustomColor(const std::string& name) override;

private:
    LayoutDocument& document_;
};

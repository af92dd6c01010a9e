#pragma once

// A pass over every word of a document (printing, a save, a search, a
// spelling check): the packed paragraphs of each flow that it reads go back
// to their packed form as it goes (TextFlow::WordPass), so a long document
// read packed stays small after it.

#include "document/LayoutDocument.h"
#include "text/TextFlow.h"

#include <memory>
#include <vector>

class DocumentWordPass {
public:
    explicit DocumentWordPass(const LayoutDocument* document)
    {
        if (document)
            for (TextFlow* flow : document->flows())
                passes_.push_back(std::make_unique<TextFlow::WordPass>(flow));
    }
    // Where the pass holds no word of the document.
    void checkpoint()
    {
        for (const auto& pass : passes_)
            pass->checkpoint();
    }

private:
    std::vector<std::unique_ptr<TextFlow::WordPass>> passes_;
};

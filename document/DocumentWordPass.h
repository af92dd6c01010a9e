#pragma once

// A pass over every word of a document that is driven by something else
// than the paragraphs (a print, page by page): each flow's packed
// paragraphs that it reads go back to their packed form as it goes
// (TextWordPass), so a long document read packed stays small after it.

#include "document/LayoutDocument.h"
#include "text/TextFlow.h"
#include "text/TextWordPass.h"

#include <memory>
#include <vector>

class DocumentWordPass {
public:
    explicit DocumentWordPass(const LayoutDocument& document)
    {
        for (TextFlow* flow : document.flows())
            if (flow)
                passes_.push_back(std::make_unique<TextWordPass>(*flow));
    }
    // The caller holds no word of the document now.
    void moveOn()
    {
        for (const auto& pass : passes_)
            pass->moveOn();
    }

private:
    std::vector<std::unique_ptr<TextWordPass>> passes_;
};

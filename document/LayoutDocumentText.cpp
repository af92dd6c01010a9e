#include "document/LayoutDocument.h"
#include "document/ZynDocumentContents.h"

#include "document/Page.h"
#include "foundation/Preferences.h"
#include "foundation/StyleChar.h"
#include "foundation/StyleParagraph.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"

#include <algorithm>

Page* LayoutDocument::addPage(std::unique_ptr<Page> page)
{
    if (!page)
        return nullptr;
    page->setDocument(this);
    pages_.push_back(std::move(page));
    return pages_.back().get();
}

Page* LayoutDocument::setMasterPage(std::unique_ptr<Page> page)
{
    if (page)
        page->setDocument(this);
    masterPage_ = std::move(page);
    return masterPage_.get();
}

int LayoutDocument::indexOfPage(const Page* page) const
{
    if (!page)
        return PageNotFound;
    // Askers walk the pages in order or stay near one: look outward from
    // where the last answer was, so a walk over every page stays linear.
    const std::size_t n = pages_.size();
    if (n == 0)
        return PageNotFound;
    const std::size_t hint = std::min(pageIndexHint_, n - 1);
    for (std::size_t d = 0; d < n; ++d) {
        const bool after = hint + d < n;
        const bool before = d > 0 && d <= hint;
        if (!after && !before)
            break;
        if (after && pages_[hint + d].get() == page)
            return static_cast<int>(pageIndexHint_ = hint + d);
        if (before && pages_[hint - d].get() == page)
            return static_cast<int>(pageIndexHint_ = hint - d);
    }
    return PageNotFound;
}


// The word processor document's share of mail merge: the merge tokens its
// text holds.

#include "app/ScrivlyDocument.h"

#include "app/MergeTokens.h"
#include "document/Page.h"
#include "items/HyperPlacedItem.h"
#include "items/TextItem.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextWord.h"
#include "text/TextWordSpecial.h"

#include <algorithm>
#include <unordered_set>

// Text flows are gathered first from the master items, then from each page's items, walking each
// list from its end. A flow shared by several frames is taken once, because the seen set skips it
// after the first frame. Each flow's paragraphs and words are then walked in order. Only special
// words whose type equals type are returned, so the words of master text come before those of the
// pages.
std::vector<TextWord*> ScrivlyDocument::wordsOfType(int type) const
{
    std::vector<TextFlow*> flows;
    std::unordered_set<const TextFlow*> seen;
    auto gather = [&](const std::vector<std::shared_ptr<Item>>& items) {
        for (auto it = items.rbegin(); it != items.rend(); ++it)
            if (auto* frame = dynamic_cast<TextItem*>(it->get()); frame && frame->flow())
                if (seen.insert(frame->flow()).second)
                    flows.push_back(frame->flow());
    };
    gather(masters().masterItems());
    for (const auto& page : pageList().pages())
        if (page)
            gather(page->pageItems());
    std::vector<TextWord*> words;
    for (TextFlow* flow : flows)
        for (const auto& paragraph : flow->paragraphList())
            for (const auto& word : paragraph->wordList())
                if (word->isSpecial() && word->wordType() == type)
                    words.push_back(word.get());
    return words;
}

std::unique_ptr<std::vector<std::string>> ScrivlyDocument::uniqueListOfStrings(const std::vector<TextWord*>& words)
{
    // No words gives a null list, not an empty one, so buildMergeTokenList_ leaves the field null
    // when the text holds no token.
    if (words.empty())
        return nullptr;
    // There is one name per word, in ascending order after the sort.
    auto names = std::make_unique<std::vector<std::string>>();
    names->reserve(words.size());
    for (const TextWord* word : words)
        names->push_back(MergeTokens::nameOfToken(*word));
    std::sort(names->begin(), names->end());
    return names;
}

void ScrivlyDocument::buildMergeTokenList_()
{
    // The list is rebuilt from all the text each time it is called.
    mergeTokenListField() = uniqueListOfStrings(wordsOfType(TextWordMergeToken));
}

std::vector<std::string>& ScrivlyDocument::mergeTokenList()
{
    // A null field, as buildMergeTokenList_ leaves it when no token was found, is replaced by an
    // empty list, so the returned reference always refers to a list.
    auto& list = mergeTokenListField();
    if (!list)
        list = std::make_unique<std::vector<std::string>>();
    return *list;
}

void ScrivlyDocument::promotePlacedItemsToHypers()
{
    // Pages count by position: a first page number other than 1 does not
    // shift which page shows what.
    const int layer = pageList().getEditingLayer();
    // The pages layer is set for the whole walk and the caller's layer is put back at the end.
    pageList().setEditingLayer(DocumentPages::PagesLayer);
    for (std::size_t index = 0; index < pageList().pages().size(); ++index) {
        Page* page = pageList().pages()[index].get();
        if (!page)
            continue;
        // The items to move are gathered first, so the page's list is not changed while it is
        // walked.
        std::vector<Item*> promoted;
        for (const auto& item : page->pageItems())
            if (item && !dynamic_cast<TextItem*>(item.get()))
                promoted.push_back(item.get());
        if (promoted.empty())
            continue;
        // The number comes from the page's index: pages()[0] is page 1 even when the first page
        // number is 5.
        const int pageNumber = int(index) + 1;
        // Each removed item is wrapped in a proxy on the masters, allowed to appear on its page
        // and remembering that page as its origin.
        for (std::shared_ptr<Item>& item : page->removeItems(promoted)) {
            auto proxy = std::make_shared<HyperPlacedItem>();
            proxy->initFromItem(std::move(item));
            proxy->setCanAppear(true, pageNumber);
            proxy->setOriginalPage(pageNumber);
            masters().addMasterItem(std::move(proxy));
        }
    }
    pageList().setEditingLayer(layer);
}

void ScrivlyDocument::makePlacedItemsOnOriginalPage(int originalPage, int page)
{
    // Each proxy whose original page is originalPage may also appear on page, and keeps the pages
    // it could already appear on.
    for (const auto& item : masters().masterItems())
        if (auto* proxy = dynamic_cast<HyperPlacedItem*>(item.get()); proxy && proxy->originalPage() == originalPage)
            proxy->setCanAppear(true, page);
}

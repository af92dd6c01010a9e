// Long seeded sequences of edits, undos and redos. Without a limit, undoing
// everything gives back the first state and redoing everything the last;
// with the default limit the oldest records are dropped and freed. Run under
// the sanitizers, nothing is read after it is freed and nothing leaks. Among
// the edits are pictures placed from files, the links panel's Break and
// Replace on them, and text frames drawn with the palette's tool; after
// every step the links panel lists the document's links and no picture held
// in the document has lost its data.

#include "UndoRandomPictures.h"
#include "UndoTestSupport.h"

#include "document/ItemArrayEdits.h"
#include "document/UndoComposite.h"
#include "document/UndoGuide.h"
#include "document/UndoOrder.h"
#include "document/UndoPage.h"
#include "document/UndoTrans.h"
#include "foundation/GxRecords.h"
#include "foundation/StyleGraphicNamed.h"
#include "foundation/StyleInfo.h"

#include <algorithm>
#include <cmath>
#include <random>
#include <sstream>

namespace {

// What a page shows of an item, with geometry to a tolerance: transforms
// undone by their inverse come back to within rounding.
struct ItemState {
    // The item's address is compared as it stands, so an undo that rebuilt the item as a new
    // object would count as a difference even when the geometry matches.
    const Item* item;
    kit::Rect frame;
    // Filled by getMatrix; each of the four entries is compared with near(), so a rotation by 30
    // degrees undone by its inverse still passes.
    float matrix[4];
    bool locked;
    // Zero-initialised by the ItemState{} in state(), so an item without a graphic style reports
    // false for overprint and holds null colours, zero width and no dashes.
    bool hasFill, hasLine, overprint, crop;
    kit::ColorRef fillColor, lineColor;
    float lineWidth;
    int dashCount;
    bool named;
    // The neighbours in a text column chain; null for any item that is not a TextItem, so joining
    // or breaking a chain shows up as a "chain" difference.
    const Item* prev;
    const Item* next;
};

struct PageState {
    const Page* page;
    std::vector<ItemState> items;
    // Each pair is a guide's orientation and its location, in the page's own order of guides.
    std::vector<std::pair<int, float>> guides;
};

// The tolerance grows with the value: for a = 1000 it is 0.01 + 0.1 = 0.11, and for a = 0 it is
// 0.01.
bool near(float a, float b) { return std::fabs(a - b) <= 0.01f + 1e-4f * std::fabs(a); }
// Two null colours count as equal, and so do two distinct colour objects that isEqual reports
// equal; one null and one set never match.
bool sameColor(const kit::ColorRef& a, const kit::ColorRef& b) { return a == b || (a && b && a->isEqual(*b)); }

// Returns an empty string when both snapshots agree; otherwise it returns one short note per
// difference, separated by "; ", so a failed expectation shows every page and item that differs.
std::string differences(const std::vector<PageState>& a, const std::vector<PageState>& b)
{
    std::ostringstream out;
    // A different page count makes a page-by-page comparison meaningless, so this is the only note
    // returned.
    if (a.size() != b.size())
        return "page count " + std::to_string(a.size()) + " / " + std::to_string(b.size());
    for (std::size_t p = 0; p < a.size(); ++p) {
        if (a[p].page != b[p].page)
            out << "page " << p << " is another page; ";
        // A page with a different number of items skips both its guide and its item comparison,
        // because items at the same index would no longer correspond.
        if (a[p].items.size() != b[p].items.size()) {
            out << "page " << p << " items " << a[p].items.size() << " / " << b[p].items.size() << "; ";
            continue;
        }
        if (a[p].guides.size() != b[p].guides.size())
            out << "page " << p << " guides differ; ";
        // Guides are compared only up to the shorter list; the size note above already covers the
        // extra ones.
        for (std::size_t g = 0; g < a[p].guides.size() && g < b[p].guides.size(); ++g)
            if (a[p].guides[g].first != b[p].guides[g].first || !near(a[p].guides[g].second, b[p].guides[g].second))
                out << "page " << p << " guide " << g << "; ";
        for (std::size_t i = 0; i < a[p].items.size(); ++i) {
            const ItemState& x = a[p].items[i];
            const ItemState& y = b[p].items[i];
            // All fields are checked in one pass, and the branches below run only for a
            // mismatching item, where they name which groups differ.
            const bool same = x.item == y.item && near(x.frame.origin.x, y.frame.origin.x) &&
                              near(x.frame.origin.y, y.frame.origin.y) && near(x.frame.size.width, y.frame.size.width) &&
                              near(x.frame.size.height, y.frame.size.height) && near(x.matrix[0], y.matrix[0]) &&
                              near(x.matrix[1], y.matrix[1]) && near(x.matrix[2], y.matrix[2]) &&
                              near(x.matrix[3], y.matrix[3]) && x.locked == y.locked && x.hasFill == y.hasFill &&
                              x.hasLine == y.hasLine && x.overprint == y.overprint && x.crop == y.crop &&
                              sameColor(x.fillColor, y.fillColor) && sameColor(x.lineColor, y.lineColor) &&
                              near(x.lineWidth, y.lineWidth) && x.dashCount == y.dashCount && x.named == y.named &&
                              x.prev == y.prev && x.next == y.next;
            if (!same) {
                out << "page " << p << " item " << i << " (";
                if (x.item != y.item)
                    out << "another item ";
                // Only this note prints the frames and the item's class, since a frame mismatch is
                // the hardest to read from the group names alone.
                if (!near(x.frame.origin.x, y.frame.origin.x) || !near(x.frame.origin.y, y.frame.origin.y) ||
                    !near(x.frame.size.width, y.frame.size.width) || !near(x.frame.size.height, y.frame.size.height))
                    out << "frame of a " << x.item->className() << " " << kit::stringFromRect(x.frame) << " / "
                        << kit::stringFromRect(y.frame) << " ";
                for (int m = 0; m < 4; ++m)
                    if (!near(x.matrix[m], y.matrix[m])) {
                        out << "matrix ";
                        break;
                    }
                if (x.locked != y.locked)
                    out << "lock ";
                if (x.hasFill != y.hasFill || !sameColor(x.fillColor, y.fillColor) || x.overprint != y.overprint)
                    out << "fill ";
                if (x.hasLine != y.hasLine || !sameColor(x.lineColor, y.lineColor) || !near(x.lineWidth, y.lineWidth) ||
                    x.dashCount != y.dashCount)
                    out << "line ";
                if (x.crop != y.crop || x.named != y.named)
                    out << "style ";
                if (x.prev != y.prev || x.next != y.next)
                    out << "chain ";
                out << "); ";
            }
        }
    }
    return out.str();
}

// Drives the undo manager with a seeded random mix of edits, undos and redos. The picture, link
// and frame steps are delegated to UndoRandomPictures, which draws its random numbers from this
// fixture's generator, so one seed fixes the whole sequence.
class UndoRandomSequenceTest : public UndoTest {
protected:
    void SetUp() override
    {
        UndoTest::SetUp();
        // The lambda hands the helper this fixture's pick, so its choices advance the same
        // generator and the run stays repeatable.
        pictures_ = std::make_unique<UndoRandomPictures>(*delegate_, *document_, folder_,
                                                         [this](int n) { return pick(n); });
        // An ASSERT in SetUp stops the test before its body runs when the window, panel or palette
        // could not be prepared.
        ASSERT_EQ(pictures_->setUpProblem(), "");
    }

    void TearDown() override
    {
        // The helper is destroyed before the base TearDown, while the document and delegate it
        // refers to still exist.
        pictures_.reset();
        UndoTest::TearDown();
    }

    // Snapshots every page in order: each item's geometry and style fields, and the page's guides.
    // differences() compares two of these snapshots.
    std::vector<PageState> state() const
    {
        std::vector<PageState> pages;
        for (const auto& p : document_->pageList().pages()) {
            PageState s{p.get(), {}, {}};
            for (const auto& item : p->pageItems()) {
                ItemState i{};
                i.item = item.get();
                i.frame = item->frame();
                item->getMatrix(i.matrix);
                i.locked = item->isLocked();
                i.hasFill = item->hasFill();
                i.hasLine = item->hasLine();
                i.crop = item->doesCrop();
                // An item without a graphic style keeps the zeroed style fields from the
                // initialiser above.
                if (const StyleGraphic* style = item->graphicStyle()) {
                    i.overprint = style->fillOverprint();
                    i.fillColor = style->hasFill() ? style->fillColor() : nullptr;
                    i.lineColor = style->hasLine() ? style->lineColor() : nullptr;
                    i.lineWidth = style->hasLine() ? style->lineWidth() : 0.0f;
                    // A line dash counts only when the item has a line, so a dash left on a style
                    // whose line is off does not register.
                    i.dashCount = style->hasLine() && style->lineDash() ? style->lineDash()->count : 0;
                    i.named = style->isNamedStyle();
                }
                if (const auto* column = dynamic_cast<const TextItem*>(item.get())) {
                    i.prev = column->prevColumn();
                    i.next = column->nextColumn();
                }
                s.items.push_back(i);
            }
            for (const auto& guide : p->guides())
                s.guides.emplace_back(guide->orientation(), guide->location());
            pages.push_back(std::move(s));
        }
        return pages;
    }

    // Uniform over 0 to n - 1, so n must be at least 1; pick(4) == 0 is a one-in-four chance.
    int pick(int n) { return std::uniform_int_distribution<int>(0, n - 1)(random_); }
    float between(float a, float b) { return std::uniform_real_distribution<float>(a, b)(random_); }

    // Every page is equally likely; the document always has at least one page here because page
    // removals run only with three or more.
    Page* somePage() { return page(pick(document_->pageList().numPages())); }

    // A few of the page's items, in page order; empty for none.
    std::vector<Item*> someItems(Page* p)
    {
        std::vector<Item*> chosen;
        for (const auto& item : p->pageItems())
            if (pick(2) == 0)
                chosen.push_back(item.get());
        if (chosen.empty() && !p->pageItems().empty())
            chosen.push_back(p->pageItems()[std::size_t(pick(int(p->pageItems().size())))].get());
        return chosen;
    }

    // Adds a text column one time in four, otherwise a box with a random frame, fill flag and
    // colour, then records ItemsAdded after the item is already on the page.
    void addItem(Page* p)
    {
        std::shared_ptr<Item> item;
        if (pick(4) == 0) {
            auto column = std::make_shared<TextItem>();
            // Only a column the document shows can be continued.
            TextItem* last = lastColumn_.get();
            // The column may have been removed or its page deleted since it was remembered;
            // joining is attempted only when its page is still in the page list and the column is
            // still among that page's items.
            const bool shown = last && last->page() && document_->pageList().indexOfPage(last->page()) !=
                                                           LayoutDocument::PageNotFound &&
                               placeOf(last->page(), last) >= 0;
            // Half the time the new column continues the last shown one, so undo and redo are also
            // exercised on column chains.
            if (shown && pick(2) == 0) {
                lastColumn_ = column.get();
                column->setFrame(kit::makeRect(between(0, 400), between(0, 600), 100, 80), false);
                p->addItems(column);
                last->joinColumn(column.get());
            } else {
                lastColumn_ = column.get();
                column->setFrame(kit::makeRect(between(0, 400), between(0, 600), 100, 80), false);
                p->addItems(column);
            }
            item = column;
        } else {
            auto box = std::make_shared<ItemBox>();
            box->setFrame(kit::makeRect(between(0, 400), between(0, 600), between(10, 100), between(10, 100)), false);
            box->setHasFill(pick(2) == 0);
            box->setFillColor(colors_[std::size_t(pick(3))]);
            item = box;
            p->addItems(item);
        }
        // The page already holds the item, so the record only has to take it off on undo and put
        // it back on redo.
        undo_->push(std::make_unique<Undo>(std::vector<Item*>{item.get()}, p, Undo::ItemsAdded));
    }

    void removeItems(Page* p)
    {
        std::vector<Item*> items = someItems(p);
        if (items.empty())
            return addItem(p);
        // Each item's place is taken before removal, so undo can put every item back at its old
        // index.
        std::vector<int> places;
        for (Item* item : items)
            places.push_back(placeOf(p, item));
        handleTextColumns(items, Undo::ItemsAdded);
        auto record = std::make_unique<Undo>(items, p, Undo::ItemsRemoved);
        // The record keeps the removed items, so they stay alive while only the undo history holds
        // them.
        record->hold(p->removeItems(items), std::move(places));
        undo_->push(std::move(record));
    }

    void order(Page* p)
    {
        std::vector<Item*> items = someItems(p);
        if (items.empty())
            return addItem(p);
        std::vector<int> places;
        for (Item* item : items)
            places.push_back(placeOf(p, item));
        // The four order codes follow BroughtToFront, so pick(4) chooses one of them; unlike the
        // other edits, this record performs the change itself through redoInDocument.
        auto record = std::make_unique<UndoOrder>(items, p, Undo::BroughtToFront + pick(4));
        record->setPlaces(std::move(places));
        record->redoInDocument(document_.get());
        undo_->push(std::move(record));
    }

    void guides(Page* p)
    {
        const auto& list = p->guides();
        // A guide is added when the page has none, and otherwise one time in three; of the
        // remaining cases, half remove the last guide and half move a random one.
        if (list.empty() || pick(3) == 0) {
            auto made = std::make_unique<Guide>(between(0, 700), pick(2) ? Guide::Horizontal : Guide::Vertical);
            Guide* raw = made.get();
            p->addGuide(std::move(made));
            auto record = std::make_unique<UndoGuide>(std::vector<Item*>{}, p, Undo::GuideAdded);
            // The raw pointer is taken before ownership passes to the page, so the record can name
            // the guide it added.
            record->setGuide(raw);
            undo_->push(std::move(record));
        } else if (pick(2) == 0) {
            Guide* guide = list.back().get();
            auto record = std::make_unique<UndoGuide>(std::vector<Item*>{}, p, Undo::GuideRemoved);
            record->hold(p->removeGuide(guide), DocumentPages::PagesLayer);
            undo_->push(std::move(record));
        } else {
            Guide* guide = list[std::size_t(pick(int(list.size())))].get();
            const float by = between(-30, 30);
            guide->setLocation(guide->location() + by);
            auto record = std::make_unique<UndoGuide>(std::vector<Item*>{}, p, Undo::GuideMoved);
            record->setGuide(guide);
            // Only the axis that matches the guide's orientation gets the offset; a horizontal
            // guide moved by 12 is recorded as a move of (0, 12).
            if (guide->orientation() == Guide::Horizontal)
                record->setMoveBy(0, by);
            else
                record->setMoveBy(by, 0);
            undo_->push(std::move(record));
        }
    }

    void pages()
    {
        const int n = document_->pageList().numPages();
        // Pages are added whenever there are fewer than three and never at six or more; in between
        // it is a coin toss. Removal therefore runs only with three or more pages, so a removal
        // here never leaves fewer than two.
        if (n < 6 && (n < 3 || pick(2) == 0)) {
            // pick(n + 1) lets the insertion index equal n, which appends after the last page.
            const int at = pick(n + 1);
            const int count = 1 + pick(2);
            ASSERT_TRUE(document_->pageList().addPages(count, at));
            std::vector<Page*> added;
            for (int k = at; k < at + count; ++k)
                added.push_back(page(k));
            undo_->push(std::make_unique<UndoPage>(added, at, count, Undo::PagesAdded));
        } else {
            const int at = pick(n);
            Page* gone = page(at);
            auto record = std::make_unique<UndoPage>(std::vector<Page*>{gone}, at, 1, Undo::PagesRemoved);
            // The record holds the deleted page so undoing the removal can put back the same page
            // object.
            record->hold(document_->pageList().deletePages(1, at));
            undo_->push(std::move(record));
        }
    }

    void moveToOtherPage(Page* from)
    {
        Page* to = somePage();
        std::vector<Item*> items = someItems(from);
        // Moving to the same page, or with nothing chosen, records nothing.
        if (to == from || items.empty())
            return;
        std::vector<int> places;
        for (Item* item : items)
            places.push_back(placeOf(from, item));
        // The items go to the target page in the order the source page gave them back; the record
        // keeps their old places for undo.
        to->addItems(from->removeItems(items));
        auto record = std::make_unique<UndoTrans>(items, to, Undo::MovedToPage);
        record->setOldPage(from, std::move(places));
        undo_->push(std::move(record));
    }

    void edit()
    {
        Page* p = somePage();
        // Pages with fewer than three items only grow, so the other edits usually have several
        // items to choose from.
        if (p->pageItems().size() < 3)
            return addItem(p);
        const std::vector<Item*> items = someItems(p);
        std::unique_ptr<Undo> record;
        // pick(26) yields 0 to 25; case 21 has no label of its own and falls to the default, as
        // does nothing else.
        switch (pick(26)) {
        case 0: return addItem(p);
        case 1: return removeItems(p);
        case 2: record = moveBy(items, between(-20, 20), between(-20, 20), true); break;
        case 3: record = rotateBy(items, between(-90, 90), true); break;
        case 4: record = sizeBy(items, between(-5, 5), between(-5, 5), true); break;
        case 5: record = scaleBy(items, between(0.8f, 1.25f), between(0.8f, 1.25f), true); break;
        case 6:
            record = setFrame(items, kit::makeRect(between(0, 300), between(0, 300), between(10, 90), between(10, 90)),
                              Undo::FrameXSet + pick(7), true);
            break;
        case 7: record = rotateTo(items, between(-180, 180), true); break;
        case 8: record = scaleTo(items, between(0.8f, 1.25f), between(0.8f, 1.25f), true); break;
        case 9:
            record = modifyColor(items, colors_[std::size_t(pick(3))], pick(2) ? Undo::FillColorSet : Undo::LineColorSet,
                                 true);
            break;
        case 10: record = modifyLineWidth(items, between(0, 5), true); break;
        case 11: {
            static const int flags[] = {Undo::FillOverprintSet, Undo::LineOverprintSet, Undo::CropSet, Undo::HasFillSet,
                                        Undo::HasLineSet};
            // One of five flag codes is chosen, and pick(2) == 0 decides whether the flag is
            // turned on or off.
            record = modifyFlag(items, pick(2) == 0, flags[pick(5)], true);
            break;
        }
        case 12: {
            GxDash dash;
            dash.count = short(pick(3));
            dash.values[0] = 2;
            dash.values[1] = 3;
            // A count of zero passes no dash at all; otherwise the first one or two values are
            // used.
            record = modifyDash(items, dash.count ? &dash : nullptr, true);
            break;
        }
        case 13: {
            GxFill fill;
            GxInitFill(&fill);
            GxSetFillColor(&fill, colors_[std::size_t(pick(3))]);
            // One time in three the fill is passed as null.
            record = modifyFill(items, pick(3) ? &fill : nullptr, true);
            break;
        }
        case 14: {
            GxLine line;
            GxInitLine(&line);
            GxSetLineWidth(&line, between(0, 4));
            record = modifyLine(items, pick(3) ? &line : nullptr, true);
            break;
        }
        case 15:
            // A named style is applied; the styles panel's unnamed entry
            // takes named styles off.
            record = pick(2) ? modifyStyle(items, style_, true, false) : modifyStyle(items, &plain_, true, pick(2) == 0);
            break;
        case 16: {
            // The items whose state changes are recorded.
            const bool lock = pick(2) == 0;
            std::vector<Item*> changed;
            for (Item* item : items)
                if (item->isLocked() != lock) {
                    lock ? item->lock() : item->unlock();
                    changed.push_back(item);
                }
            if (!changed.empty())
                record = std::make_unique<Undo>(changed, p, lock ? Undo::Locked : Undo::Unlocked);
            break;
        }
        case 17: {
            const int code = pick(2) ? Undo::FlippedHorizontally : Undo::FlippedVertically;
            // Items are flipped last to first; code 1 is a horizontal flip and 2 a vertical one.
            for (auto at = items.rbegin(); at != items.rend(); ++at)
                (*at)->flip(code == Undo::FlippedHorizontally ? 1 : 2);
            record = std::make_unique<UndoTrans>(items, p, code);
            break;
        }
        case 18: {
            std::vector<UndoTrans::Matrix> saved;
            std::vector<kit::Rect> frames;
            // Each item's matrix and frame are saved before makeNatural changes them, collected in
            // reverse of the items' order, so the record can restore them on undo.
            for (auto at = items.rbegin(); at != items.rend(); ++at) {
                UndoTrans::Matrix m{};
                (*at)->getMatrix(m.data());
                saved.push_back(m);
                frames.push_back((*at)->frame());
                (*at)->makeNatural();
            }
            auto natural = std::make_unique<UndoTrans>(items, p, Undo::MadeNatural);
            natural->setMatrixInfo(std::move(saved));
            natural->setNaturalFrames(std::move(frames));
            record = std::move(natural);
            break;
        }
        case 19: return order(p);
        case 20: return pick(3) ? guides(p) : pages();
        case 22: return pictures_->placePicture(p);
        case 23: return pictures_->breakLinks();
        case 24: return pictures_->replaceLink();
        case 25: {
            const std::string problem = pictures_->drawFrame(p);
            // A frame that was not drawn, or a count of "items added" records other than one, ends
            // the test here.
            ASSERT_EQ(problem, "");
            return;
        }
        default: {
            if (pick(2))
                return moveToOtherPage(p);
            // The two records are grouped, so one undo reverts both the move and the line-width
            // change.
            auto composite = std::make_unique<UndoComposite>();
            composite->addUndo(moveBy(items, 3, 0, true));
            composite->addUndo(modifyLineWidth(items, 1.5f, true));
            record = std::move(composite);
            break;
        }
        }
        if (record)
            undo_->push(std::move(record));
    }

    // Each step undoes with chance 5/20, redoes with 3/20 and edits with 12/20; undo and redo may
    // find nothing to do.
    void run(int steps)
    {
        for (int step = 0; step < steps; ++step) {
            const int what = pick(20);
            if (what < 5)
                undo_->undo();
            else if (what < 8)
                undo_->redo();
            else
                edit();
            // A failed ASSERT inside a helper only returns from that helper, so the loop checks
            // for it and stops.
            if (HasFatalFailure())
                return;
            // The links-panel and picture invariant is checked after every step, and a failure
            // reports the step number.
            const std::string problem = pictures_->problems();
            ASSERT_EQ(problem, "") << "step " << step;
        }
    }

    // A fixed seed makes every run produce the same sequence, so a failure can be reproduced.
    std::mt19937 random_{20240611u};
    // Indexed by pick(3) for fills and colour edits.
    kit::ColorRef colors_[3] = {kit::Color::colorWithDeviceRed(1, 0, 0), kit::Color::colorWithDeviceRed(0, 0.5f, 0),
                                kit::Color::colorWithGray(0.25f)};
    // Set by each test before run(); modifyStyle applies it as the named style.
    StyleGraphicNamed* style_ = nullptr;
    StyleGraphic plain_;
    kit::WeakLink<TextItem> lastColumn_;
    std::unique_ptr<UndoRandomPictures> pictures_;
};

TEST_F(UndoRandomSequenceTest, UndoingEverythingGivesBackTheFirstStateAndRedoingEverythingTheLast)
{
    // A negative capacity gives an unlimited history, so every record survives and the first state
    // can be reached again.
    UndoInfo::setCapacity(-1);
    StyleInfo* sheet = document_->styleInfo();
    style_ = dynamic_cast<StyleGraphicNamed*>(sheet->addNewStyleInStyles(sheet->graphicStyles()));
    ASSERT_NE(style_, nullptr);
    style_->setLineWidth(2.5f);
    for (int i = 0; i < 3; ++i)
        for (int k = 0; k < 3; ++k)
            addItem(page(i));
    // The nine items added to the first three pages are the baseline, not part of the history.
    undo_->empty();
    const std::vector<PageState> first = state();

    run(2000);
    // More than 100 records is required, so the round trip below covers a long history.
    ASSERT_GT(undo_->count(), 100);
    // The history may end partly undone; redoing all first makes the last state the far end of the
    // history.
    while (undo_->redo()) {
    }
    const std::vector<PageState> last = state();
    while (undo_->undo()) {
    }
    EXPECT_EQ(differences(state(), first), "");
    while (undo_->redo()) {
    }
    EXPECT_EQ(differences(state(), last), "");
    // An edited document must still have records to undo.
    EXPECT_FALSE(document_->isEdited() && undo_->count() == 0);
}

TEST_F(UndoRandomSequenceTest, WithTheDefaultLimitTheOldestRecordsAreDroppedAndFreed)
{
    UndoInfo::setCapacity(100);
    StyleInfo* sheet = document_->styleInfo();
    style_ = dynamic_cast<StyleGraphicNamed*>(sheet->addNewStyleInStyles(sheet->graphicStyles()));
    ASSERT_NE(style_, nullptr);
    // Fifty removals first: each record is the only holder of its item.
    std::vector<std::weak_ptr<Item>> removed;
    for (int i = 0; i < 50; ++i) {
        Item* box = addBox(i % 3, kit::makeRect(10, 10, 10, 10));
        // The shared pointer is found on the page so a weak_ptr can watch the same object.
        for (const auto& held : box->page()->pageItems())
            if (held.get() == box)
                removed.push_back(held);
        auto record = std::make_unique<Undo>(std::vector<Item*>{box}, box->page(), Undo::ItemsRemoved);
        record->hold(box->page()->removeItems({box}));
        undo_->push(std::move(record));
    }
    for (const auto& watch : removed)
        ASSERT_FALSE(watch.expired());
    run(2000);
    EXPECT_LE(undo_->count(), 100);
    // With 100 records kept and far more pushed, the oldest records, these fifty among them, have
    // been dropped.
    EXPECT_TRUE(undo_->limitReached());
    for (const auto& watch : removed)
        EXPECT_TRUE(watch.expired());
    // What is left can all be undone and redone.
    while (undo_->undo()) {
    }
    EXPECT_EQ(undo_->undoCount(), 0);
    // The dropped records cannot be undone, so undoing all that is left does not bring back the
    // unedited state.
    EXPECT_TRUE(document_->isEdited());
    while (undo_->redo()) {
    }
    EXPECT_EQ(undo_->redoCount(), 0);
}

} // namespace

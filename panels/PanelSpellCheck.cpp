/*
 * Runs the spelling panel. It builds its controls from a registered interface file, checks the
 * words of the selected text frames against per-language dictionaries through the PWD engine, and
 * lists misspelled words and their guesses in two browsers fed from ordered word sets. findAll
 * fills the bad-word set; findFirst and findNext locate a listed word through the find panel and
 * remember where it was found; guessWord then fills the guess set from the dictionary for that
 * word's language. fix replaces the word through the find panel. The panel owns the engine's
 * memory pool, and ensurePool must succeed before any dictionary is opened.
 */
#include "panels/PanelSpellCheck.h"

#include "appkit/Button.h"
#include "appkit/CellMatrix.h"
#include "appkit/NibLoader.h"
#include "appkit/TextField.h"
#include "appkit/View.h"
#include "appkit/Workspace.h"
#include "core/Alert.h"
#include "core/Bundle.h"
#include "core/Encoding.h"
#include "document/DocumentPanels.h"
#include "document/LayoutDocument.h"
#include "foundation/Languages.h"
#include "foundation/Preferences.h"
#include "foundation/Services.h"
#include "items/ItemArray.h"
#include "items/TextItem.h"
#include "panels/PanelFind.h"
#include "panels/SpellText.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"
#include "text/TextSelection.h"
#include "text/TextWord.h"
#include "text/TextWordPass.h"
#include "view/PageView.h"

#include <algorithm>
#include <cstdio>
#include <set>
#include <unordered_map>

#include <sys/stat.h>

namespace {

// The main language id from the host's preferences, or 0 when there are none.
int mainLanguage(PanelHost* host)
{
    const Preferences* prefs = preferencesOf(host);
    return prefs ? prefs->languageId() : 0;
}

// Words are kept in the sets in NeXTSTEP encoding and turned into UTF-8 only when shown in a field
// or cell.
std::string utf8(const std::string& bytes) { return kit::toUTF8(kit::Encoding::NeXTSTEP, bytes); }

// first and last give the inclusive byte range that the PWD calls take: for "cat", first points at
// 'c' and last at 't'.
const unsigned char* first(const std::string& bytes) { return reinterpret_cast<const unsigned char*>(bytes.data()); }

const unsigned char* last(const std::string& bytes) { return first(bytes) + bytes.size() - 1; }

// Status bits meaning the dictionary itself failed, as opposed to the word being unknown.
constexpr int kFatalStatus = PWD_NO_MEMORY | PWD_IO_ERROR | PWD_BAD_VERSION;

// For example, folder "/res" and name "X" give "/res/X.dct".
std::string dictionaryPath(const std::string& folder, const char* name)
{
    return folder + "/" + (name ? name : "") + ".dct";
}

} // namespace

// ---- The ordered sets.

bool OrderedWordSet::add(const std::string& word)
{
    // The index refuses a duplicate, so a repeated word returns false and keeps its first position
    // in the order.
    if (!index_.insert(word).second)
        return false;
    words_.push_back(word);
    return true;
}

// The index and words_ always hold the same words, so a word found in the index is surely in
// words_ and the linear find cannot reach end.
void OrderedWordSet::remove(const std::string& word)
{
    if (index_.erase(word) == 0)
        return;
    words_.erase(std::find(words_.begin(), words_.end(), word));
}

// Both containers are cleared together to keep them in step.
void OrderedWordSet::clear()
{
    words_.clear();
    index_.clear();
}

// ---- The interface file.

void PanelSpellCheck::initialize()
{
    // The builder for "PanelSpellCheck.nib": the misspelled and guess browsers at the top, the
    // word and correction fields, and a row of buttons all aimed at the panel.
    kit::NibLoader::registerNib("PanelSpellCheck.nib", [](kit::NibLoad& load) {
        auto* host = load.ownerAs<PanelHost>();
        const PanelTexts text(host);
        auto panel = std::make_unique<PanelSpellCheck>();
        // Its set-up below reads the host's preferences.
        panel->setPanelHost(host);
        panel->setTitle(text("Spelling"));
        PanelSpellCheck* raw = panel.get();
        kit::View* content = panel->contentView();
        // Labels are 90 wide and have no outlet.
        auto label = [&](float x, float y, const char* key) {
            content->addSubview(kit::TextField::makeLabel(kit::makeRect(x, y, 90, 22), text(key)));
        };
        // Both browsers are 200 by 220 at y 112. The panel is their target and delegate, so
        // browserCreateRowsForColumn supplies their rows.
        auto browser = [&](float x) {
            auto made = std::make_unique<kit::Browser>(kit::makeRect(x, 112, 200, 220));
            made->setTarget(raw);
            made->setDelegate(raw);
            return static_cast<kit::Browser*>(content->addSubview(std::move(made)));
        };
        kit::Browser* bad = browser(10);
        bad->setAction("pickBadWord:");
        bad->setTitle(text("Misspelled"), 0);
        kit::Browser* guess = browser(220);
        guess->setAction("pickGuessWord:");
        label(10, 80, "Word:");
        label(10, 50, "Correction:");
        auto badField = std::make_unique<kit::TextField>(kit::makeRect(104, 80, 200, 22));
        auto correction = std::make_unique<kit::TextField>(kit::makeRect(104, 50, 200, 22));
        auto show = std::make_unique<kit::Button>(kit::makeRect(10, 338, 200, 22), text("Show Learned Words"));
        show->setButtonType(kit::ButtonType::Switch);
        show->setTarget(raw);
        show->setAction("toggleLearnedWords:");
        const struct {
            const char* title;
            const char* action;
            float x, y;
        } buttons[] = {
            {"Check All", "findAll:", 320, 80},      {"Find Next", "findNext:", 320, 50},
            {"Guess", "guessWord:", 10, 14},         {"Fix", "fix:", 96, 14},
            {"Fix & Find", "fixAndFind:", 182, 14},  {"Learn", "learn:", 268, 14},
            {"Learn All", "learnAll:", 354, 14},     {"Edit Learned", "editLearnedWords:", 220, 338},
        };
        // Found by its action while the buttons are made, so that it starts disabled until a check
        // finds words.
        kit::Button* findNext = nullptr;
        for (const auto& entry : buttons) {
            auto button =
                std::make_unique<kit::Button>(kit::makeRect(entry.x, entry.y, 84, 26), text(entry.title));
            button->setTarget(raw);
            button->setAction(entry.action);
            auto* added = static_cast<kit::Button*>(content->addSubview(std::move(button)));
            if (std::string(entry.action) == "findNext:")
                findNext = added;
        }
        findNext->setEnabled(false);
        // setControls takes correction, bad word, Find Next, the learned-words switch, the bad
        // browser and then the guess browser; the four controls are added to the view in this
        // call.
        raw->setControls(static_cast<kit::TextField*>(content->addSubview(std::move(correction))),
                         static_cast<kit::TextField*>(content->addSubview(std::move(badField))), findNext,
                         static_cast<kit::Button*>(content->addSubview(std::move(show))), bad, guess);
        PanelSpellCheck* made = load.addTopLevelObject(std::move(panel));
        // The panel acts as its own delegate.
        made->setDelegate(made);
        made->setFloatingPanel(false);
        // Runs after setControls, because init titles the guess browser it needs.
        made->init(load.owner());
        return load.connectOutlet("spellPanel", made);
    });
}

// Binds each action name to its member function. The closure calls the member on this panel and
// returns the panel as the result.
PanelSpellCheck::PanelSpellCheck() : PanelSubClass(kit::makeRect(0, 0, 430, 370))
{
    static const struct {
        const char* action;
        void (PanelSpellCheck::*run)(kit::Object*);
    } kActions[] = {
        {"findAll:", &PanelSpellCheck::findAll},
        {"findFirst:", &PanelSpellCheck::findFirst},
        {"findNext:", &PanelSpellCheck::findNext},
        {"pickBadWord:", &PanelSpellCheck::pickBadWord},
        {"pickGuessWord:", &PanelSpellCheck::pickGuessWord},
        {"fix:", &PanelSpellCheck::fix},
        {"fixAndFind:", &PanelSpellCheck::fixAndFind},
        {"doubleAction:", &PanelSpellCheck::doubleAction},
        {"learn:", &PanelSpellCheck::learn},
        {"learnAll:", &PanelSpellCheck::learnAll},
        {"toggleLearnedWords:", &PanelSpellCheck::toggleLearnedWords},
        {"editLearnedWords:", &PanelSpellCheck::editLearnedWords},
        {"guessWord:", &PanelSpellCheck::guessWord},
        {"ignore:", &PanelSpellCheck::ignore},
        {"fixAll:", &PanelSpellCheck::fixAll},
        {"fixCandidate:", &PanelSpellCheck::fixCandidate},
    };
    // The member pointer is copied out of the table so that each closure keeps its own.
    for (const auto& entry : kActions) {
        const auto run = entry.run;
        setAction(entry.action, [this, run](kit::Object* sender) -> kit::Object* {
            (this->*run)(sender);
            return this;
        });
    }
}

// Clears the engine globals only when they point at this panel's pool, so a pool set up by
// anything else stays in place.
PanelSpellCheck::~PanelSpellCheck()
{
    // The engine must not keep a pool that goes with the panel.
    if (poolItself_ && CNSPool == poolItself_.get()) {
        CNSPool = nullptr;
        UserFreeSpace = nullptr;
    }
}

// Restores and autosaves the frame under one name, takes the dictionaries from the bundle's
// resource folder, titles the guess column with the preferred language ("English" when there is
// none), and reads the learned words.
PanelSpellCheck* PanelSpellCheck::init(kit::Object* sender)
{
    PanelSubClass::init(sender);
    setFrameUsingName("PanelSpellCheck");
    setFrameAutosaveName("PanelSpellCheck");
    dictionaryFolder_ = kit::Bundle::resourcePath();
    if (guessWordBrowser_) {
        guessWordBrowser_->setDoubleAction("doubleAction:");
        const Preferences* prefs = preferencesOf(host_);
        guessWordBrowser_->setTitle(
            utf8(nativeFromEnglish(prefs ? prefs->language().value_or("English") : "English")), 0);
    }
    loadLearnedWords();
    return this;
}

void PanelSpellCheck::setControls(kit::TextField* correction, kit::TextField* badWord, kit::Button* findNextButton,
                                  kit::Button* showLearnedWords, kit::Browser* badWordBrowser,
                                  kit::Browser* guessWordBrowser)
{
    correction_ = correction;
    badWord_ = badWord;
    findNextButton_ = findNextButton;
    showLearnedWords_ = showLearnedWords;
    badWordBrowser_ = badWordBrowser;
    guessWordBrowser_ = guessWordBrowser;
}

// Null without a host, which the check and search treat as nothing to work on.
PageView* PanelSpellCheck::mainPageView() const { return host_ ? host_->mainPageView() : nullptr; }

// Null when the shared panel is not a PanelFind; callers beep in that case.
PanelFind* PanelSpellCheck::findPanel() const
{
    return dynamic_cast<PanelFind*>(DocumentPanels::shared().findPanel(true));
}

// The buffer of PoolSize bytes is allocated once. If the engine already uses it, there is nothing
// to do. If InitMemPool fails, the buffer is freed so that the next call allocates and tries
// again.
bool PanelSpellCheck::ensurePool()
{
    if (!poolItself_)
        poolItself_ = std::make_unique<unsigned char[]>(std::size_t(PoolSize));
    if (CNSPool == poolItself_.get())
        return true;
    if (InitMemPool(poolItself_.get(), PoolSize) != 0) {
        std::fputs("Layvane: InitMemPool() failed\n", stderr);
        poolItself_.reset();
        return false;
    }
    return true;
}

// Beeps and shows the missing-language alert with the dictionary path as its argument.
void PanelSpellCheck::languageMissing(const std::string& path) const
{
    kit::beep();
    kit::runAlertPanel(text("Language"), text("LanguageMissing"), "", "", "", {path});
}

// ---- Sets and browsers.

void PanelSpellCheck::addBadWord(const std::string& word) { (void)badWordSL_.add(word); }

void PanelSpellCheck::addGuessWord(const std::string& word) { (void)guessWordSL_.add(word); }

// The word is handed to the learned list as a one-word set, together with the host's services.
void PanelSpellCheck::addLearnedWord(const std::string& word)
{
    if (!learnList_.learn({word}, servicesOf(host_)))
        return;
}

// Only the set and the field are cleared; clearPanel reloads the browsers afterwards.
void PanelSpellCheck::clearWords()
{
    badWordSL_.clear();
    setField(badWord_, {});
}

void PanelSpellCheck::clearGuesses()
{
    guessWordSL_.clear();
    setField(correction_, {});
}

void PanelSpellCheck::clearPanel()
{
    clearWords();
    clearGuesses();
    reloadBrowser(badWordBrowser_);
    reloadBrowser(guessWordBrowser_);
}

void PanelSpellCheck::loadLearnedWords() { (void)learnList_.loadLearnedWords(); }

// loadColumnZero makes the browser ask browserCreateRowsForColumn for its rows again.
void PanelSpellCheck::reloadBrowser(kit::Browser* browser)
{
    if (browser)
        browser->loadColumnZero();
}

void PanelSpellCheck::setField(kit::TextField* field, const std::string& word)
{
    if (field)
        field->setStringValue(utf8(word));
}

// Selects the first row and copies its text into the field. It does nothing when the browser has
// no matrix or no rows.
void PanelSpellCheck::selectZeroCell(kit::Browser* browser, kit::TextField* field)
{
    kit::CellMatrix* matrix = browser ? browser->matrixInColumn(0) : nullptr;
    if (!matrix || matrix->numberOfRows() == 0)
        return;
    browser->selectRow(0, 0);
    if (field && matrix->selectedCell())
        field->setStringValue(matrix->selectedCell()->stringValue());
}

// Fills only column 0 of the two browsers, one cell per word in the set's insertion order; any
// other sender or column gets 0 rows.
int PanelSpellCheck::browserCreateRowsForColumn(kit::Browser* sender, int column, kit::CellMatrix* matrix)
{
    if (column != 0 || (sender != badWordBrowser_ && sender != guessWordBrowser_))
        return 0;
    const bool bad = sender == badWordBrowser_;
    const OrderedWordSet& set = bad ? badWordSL_ : guessWordSL_;
    matrix->renewRows(int(set.size()), 1);
    int row = 0;
    for (const std::string& word : set.words()) {
        kit::Cell* cell = matrix->cellAtRow(row++, 0);
        cell->setStringValue(utf8(word));
        if (auto* browserCell = dynamic_cast<kit::BrowserCell*>(cell))
            browserCell->setLeaf(true);
        // Learned words are shown, not picked; so is the no-guesses note,
        // which is no correction.
        cell->setEnabled(bad ? !learnList_.contains(word) : word != text("SpellCheckNoGuesses"));
    }
    return int(set.size());
}

// ---- Checking.

// One check: the dictionaries it opened and what it found for each word.
struct PanelSpellCheck::Check {
    // The dictionary folder; own-language paths are built from it.
    std::string folder;
    // The main language's speller; 0 means not open, and the destructor kills it only when it is
    // non-zero.
    PWDHandle main = 0;
    std::string mainPath;
    // A language's own dictionary, opened once; 0 when it could not be.
    std::map<int, PWDHandle> own;
    // Set once the user answers "OK Forever", which silences the missing-dictionary alert for the
    // rest of this check.
    bool okForever = false;
    // The bad word a checked word gives (empty: none), per dictionary.
    std::unordered_map<std::string, std::string> verdicts;
    // Points at the panel's counters, which findAll resets at the start of each check.
    CheckCounts* counts = nullptr;

    // Sets the engine's free-space routine before every open, and counts every attempt, failed
    // ones included.
    PWDHandle open(const std::string& path)
    {
        UserFreeSpace = PWDPurge;
        ++counts->dictionariesOpened;
        return PWDInitSpell(path.c_str(), 0);
    }

    // Kills each open own-language speller but leaves its map entry, now 0, in place. findAll
    // clears the map when it needs the languages to be opened again.
    void closeOwn()
    {
        for (auto& [language, speller] : own)
            if (speller) {
                PWDKillSpell(speller);
                speller = 0;
            }
    }

    // Any early return from findAll still releases whatever dictionaries are open. findAll sets
    // main to 0 after killing it, so it is not killed twice.
    ~Check()
    {
        closeOwn();
        if (main)
            PWDKillSpell(main);
    }
};

// Every check that reports no word leaves the panel as a fresh one: no
// rows, no words in the fields, nothing to find next, no word shown.
void PanelSpellCheck::endCheckWithNothing()
{
    clearPanel();
    if (findNextButton_)
        findNextButton_->setEnabled(false);
    // With the found word forgotten, selectedWord returns null, and a later guess uses the
    // preferences dictionary.
    selectedFlow_.reset();
    selectedPoint_.reset();
    selectedText_.clear();
}

// Checks every word of the selected text frames, records each misspelling once in the bad-word
// set, then shows the list and finds its first word. The panel ends empty on any failure or when
// nothing is misspelled.
void PanelSpellCheck::findAll(kit::Object*)
{
    counts_ = {};
    const int language = mainLanguage(host_);
    clearWords();
    clearGuesses();
    PageView* view = mainPageView();
    LayoutDocument* document = mainDocument();
    // Frames are taken only while the page view is editing and a document exists; otherwise the
    // list is empty and the check stops with an alert.
    const std::vector<Item*> frames =
        view && view->isEditing() && document ? subsetCopyForTextItems(document->selection().selected())
                                              : std::vector<Item*>{};
    if (frames.empty()) {
        endCheckWithNothing();
        kit::beep();
        kit::runAlertPanel(text("Spelling"), text("NoTextPoint"), "", "", "");
        return;
    }
    // The learned words are read again so that edits made since the last check count.
    loadLearnedWords();
    if (!ensurePool()) {
        endCheckWithNothing();
        return;
    }

    Check check;
    check.folder = dictionaryFolder_;
    check.counts = &counts_;
    check.mainPath = dictionaryPath(dictionaryFolder_, spelltext::dictNameFromLangId(language));
    check.main = check.open(check.mainPath);
    if (!check.main) {
        std::fputs("Layvane: PWDInitSpell() failed\n", stderr);
        std::fprintf(stderr, "  Couldn't initialize: %s\n", check.mainPath.c_str());
        endCheckWithNothing();
        languageMissing(check.mainPath);
        return;
    }

    // Several frames can share one flow, and each flow is checked only once.
    std::set<const TextFlow*> seen;
    bool stopped = false;
    for (Item* item : frames) {
        auto* frame = dynamic_cast<TextItem*>(item);
        TextFlow* flow = frame ? frame->flow() : nullptr;
        if (!flow || !seen.insert(flow).second)
            continue;
        ++counts_.flowsChecked;
        // A long document read packed stays so once checked.
        for (const TextParagraph* paragraph : TextWordPass(*flow)) {
            for (int index = 0; index < paragraph->wordCount() && !stopped; ++index) {
                const TextWord* word = paragraph->wordAtIndex(index);
                // Special words and words with nothing left after trimming punctuation are
                // skipped. trimmed is the cache key, and stripped is what the engine checks.
                if (!word || word->isSpecial())
                    continue;
                std::string fixed;
                (void)strcpyAndFix(fixed, word->text());
                const std::string trimmed = spelltext::trimPunctuation(fixed);
                if (trimmed.empty())
                    continue;
                const std::string stripped = spelltext::stripExtraPunct(trimmed);

                // The word's own language, when it has a dictionary.
                const int own = word->langId();
                PWDHandle speller = check.main;
                std::string path = check.mainPath;
                bool ownLanguage = false;
                // A word uses its own language only when the id is below 12, differs from the main
                // language and has a dictionary name; otherwise it is checked against the main
                // dictionary.
                if (own < 12 && own != language && spelltext::dictNameFromLangId(own)) {
                    const std::string ownPath = dictionaryPath(check.folder, spelltext::dictNameFromLangId(own));
                    auto found = check.own.find(own);
                    // Each language is opened at most once per check. A failed open is stored as
                    // 0, so later words of that language fall back to the main dictionary without
                    // trying again.
                    if (found == check.own.end()) {
                        PWDHandle opened = check.open(ownPath);
                        // The pool may be full of the other languages.
                        if (!opened && !check.own.empty()) {
                            check.closeOwn();
                            check.own.clear();
                            opened = check.open(ownPath);
                        }
                        found = check.own.emplace(own, opened).first;
                        if (!opened)
                            std::fprintf(stderr, "Layvane: PWDInitSpell() failed, couldn't initialize: %s\n",
                                         ownPath.c_str());
                    }
                    if (found->second) {
                        speller = found->second;
                        path = ownPath;
                        ownLanguage = true;
                    } else if (!check.okForever) {
                        kit::beep();
                        const int answer = kit::runAlertPanel(text("Language"), text("LanguageMissing"),
                                                              text("OK"), text("OK Forever"), "", {ownPath});
                        check.okForever = answer == kit::AlertAlternateReturn;
                    }
                }

                // The cache key is the language (-1 for the main dictionary), a NUL, then the
                // trimmed word, so own 3 and "colour" give "3\0colour". The same word in two
                // languages gets separate verdicts, and a repeat costs no engine call.
                std::string key = std::to_string(ownLanguage ? own : -1);
                key += '\0';
                key += trimmed;
                if (const auto known = check.verdicts.find(key); known != check.verdicts.end()) {
                    if (!known->second.empty())
                        addBadWord(known->second);
                    continue;
                }
                std::string verdict;
                // The engine takes Mac-encoded text, so the word is converted before the call.
                std::string mac = stripped;
                spelltext::encodeNeXTToMac(mac);
                ++counts_.wordsChecked;
                const int result = PWDSpellCheck(speller, first(mac), last(mac), 0);
                const int status = PWDGetStat()->status;
                if (status & kFatalStatus) {
                    // The dictionary failed: what it said is no verdict.
                    std::fprintf(stderr, "Layvane: PWDSpellCheck() failed (status 0x%x): %s\n", status, path.c_str());
                    languageMissing(path);
                    stopped = true;
                    break;
                }
                // The learned list is matched against the trimmed form for own-language words and
                // the stripped form for main-dictionary words; that same form becomes the bad word
                // when no guess exists.
                const std::string& learned = ownLanguage ? trimmed : stripped;
                // A word counts as unknown only when the engine returns 0 with a clear status and
                // the word has not been learned.
                if (result == 0 && status == 0 && !learnList_.contains(learned)) {
                    ++counts_.wordsGuessed;
                    const PWDHandle handle = PWDGuess(speller, first(mac), last(mac), 1, 1);
                    std::vector<std::string> guesses = spelltext::guessWords(handle);
                    if (handle)
                        CNSDisposHandle(handle);
                    if (guesses.empty()) {
                        verdict = learned;
                    } else {
                        // When a guess equals the word, or the word plus a period (tried only for
                        // words shorter than MaxPeriodWord), the word is taken as known: "etc"
                        // with the guess "etc." is not listed.
                        const std::string withPeriod = stripped.size() < MaxPeriodWord ? stripped + "." : std::string();
                        bool known = false;
                        for (std::string& guess : guesses) {
                            spelltext::encodeMacToNeXT(guess);
                            if (guess == stripped || (!withPeriod.empty() && guess == withPeriod)) {
                                known = true;
                                break;
                            }
                        }
                        if (!known)
                            verdict = stripped;
                    }
                }
                if (!verdict.empty())
                    addBadWord(verdict);
                // Correct words are cached too, with an empty verdict, so they are not checked
                // again.
                check.verdicts.emplace(std::move(key), std::move(verdict));
            }
            if (stopped)
                break;
        }
        if (stopped)
            break;
    }
    if (stopped) {
        endCheckWithNothing();
        return;
    }
    // The dictionaries go before the first guess opens one.
    check.closeOwn();
    PWDKillSpell(check.main);
    check.main = 0;

    // Nothing misspelled: the panel is cleared, an alert is shown, and there is a beep.
    if (badWordSL_.empty()) {
        endCheckWithNothing();
        kit::runAlertPanel(text("Spelling"), text("No Misspelled Words"), "", "", "");
        kit::beep();
        return;
    }
    // Shows the list, puts its first word in the field, enables Find Next, and then searches for
    // that word.
    reloadBrowser(badWordBrowser_);
    selectZeroCell(badWordBrowser_, badWord_);
    if (findNextButton_)
        findNextButton_->setEnabled(true);
    findFirst(this);
}

// ---- Finding the bad word in the text, and its guesses.

void PanelSpellCheck::findBadWord(bool fromStart)
{
    const std::optional<std::string> word = PanelFind::fieldText(badWord_);
    if (!word || word->empty()) {
        kit::beep();
        return;
    }
    PanelFind* find = findPanel();
    if (!find) {
        kit::beep();
        return;
    }
    if (!find->findText(*word, 1, fromStart, true, true))
        return;
    selectedFlow_.reset();
    selectedPoint_.reset();
    selectedText_.clear();
    TextFlow* flow = find->currentFlow();
    const TextSelection* selection = flow ? flow->textSelection() : nullptr;
    if (flow && selection && find->currentWord()) {
        // Kept weakly, so a flow that has gone away makes selectedWord return null instead of
        // touching it.
        selectedFlow_ = flow->weak_from_this();
        selectedPoint_ = textPoint{selection->start().paragraph, selection->start().word, 0};
        selectedText_ = *word;
    }
    guessWord(this);
}

void PanelSpellCheck::findFirst(kit::Object*) { findBadWord(true); }

// Returns the first word from the given point onward whose trimmed or stripped form is still
// listed and not learned, together with its place (letter 0). Learned words shown in the list are
// passed over.
std::optional<std::pair<textPoint, std::string>> PanelSpellCheck::nextBadWord(const TextFlow& flow,
                                                                                const textPoint& from) const
{
    // The bad word a word of the text stands for, as the check listed it.
    auto listed = [this](const TextWord& word) -> std::optional<std::string> {
        if (word.isSpecial())
            return std::nullopt;
        std::string fixed;
        (void)strcpyAndFix(fixed, word.text());
        const std::string trimmed = spelltext::trimPunctuation(fixed);
        if (trimmed.empty())
            return std::nullopt;
        for (const std::string& form : {trimmed, spelltext::stripExtraPunct(trimmed)})
            if (badWordSL_.contains(form) && !learnList_.contains(form))
                return form;
        return std::nullopt;
    };
    const int count = flow.paragraphCount();
    TextWordPass reading(flow);
    // From the word at the point to the end, then from the start back to it.
    for (int pass = 0; pass < 2; ++pass) {
        const int firstParagraph = pass == 0 ? from.paragraph : 0;
        // The min and max bounds keep a starting point beyond the flow, or below zero, within the
        // flow's paragraphs.
        const int lastParagraph = pass == 0 ? count - 1 : std::min(from.paragraph, count - 1);
        for (int p = std::max(0, firstParagraph); p <= lastParagraph; ++p) {
            const TextParagraph* paragraph = reading.paragraph(p);
            if (!paragraph)
                continue;
            const int firstWord = pass == 0 && p == from.paragraph ? from.word : 0;
            const int lastWord = pass == 1 && p == from.paragraph ? from.word - 1 : paragraph->wordCount() - 1;
            for (int w = std::max(0, firstWord); w <= lastWord; ++w)
                if (const TextWord* word = paragraph->wordAtIndex(w))
                    if (std::optional<std::string> bad = listed(*word))
                        return std::make_pair(textPoint{p, w, 0}, *bad);
        }
    }
    return std::nullopt;
}

// Uses only the first selected frame's flow. With no such flow, or an empty list, it falls back to
// a plain find panel search from the current point.
void PanelSpellCheck::findNext(kit::Object*)
{
    // The next misspelled word after the one found (or the caret), in the
    // text's order, once round to the start.
    LayoutDocument* document = mainDocument();
    PageView* view = mainPageView();
    const std::vector<Item*> frames =
        view && view->isEditing() && document ? subsetCopyForTextItems(document->selection().selected())
                                              : std::vector<Item*>{};
    auto* frame = frames.empty() ? nullptr : dynamic_cast<TextItem*>(frames.front());
    TextFlow* flow = frame ? frame->flow() : nullptr;
    if (!flow || badWordSL_.empty()) {
        findBadWord(false);
        return;
    }
    textPoint from{};
    // A selection resumes at the word after its end. A caret inside a word (letter above 0) skips
    // that word; a caret at a word's start checks that word.
    if (const TextSelection* selection = flow->textSelection(); selection && !selection->isEmpty()) {
        from = selection->end();
        ++from.word;
    } else {
        flow->getCurrentTextPoint(&from);
        if (from.letter > 0)
            ++from.word;
    }
    const std::optional<std::pair<textPoint, std::string>> next = nextBadWord(*flow, from);
    if (!next) {
        kit::beep();
        return;
    }
    // Selects the found word's row in the browser when the word is listed there.
    const auto& words = badWordSL_.words();
    const auto row = std::find(words.begin(), words.end(), next->second);
    if (badWordBrowser_ && row != words.end())
        badWordBrowser_->selectRow(int(row - words.begin()), 0);
    setField(badWord_, next->second);
    // The search starts at the word itself.
    flow->removeSelectionInViews(view);
    flow->setCurrentPoint(&next->first);
    findBadWord(false);
}

// Returns the word at the place recorded by findBadWord, but only when that place still holds the
// word that was found.
TextWord* PanelSpellCheck::selectedWord() const
{
    const std::shared_ptr<TextFlow> flow = selectedFlow_.lock();
    if (!flow || !selectedPoint_)
        return nullptr;
    const TextParagraph* paragraph = flow->paragraphAtIndex(selectedPoint_->paragraph);
    TextWord* word = paragraph ? paragraph->wordAtIndex(selectedPoint_->word) : nullptr;
    if (!word || word->isSpecial())
        return nullptr;
    // Text edited since: the place no longer holds the word found.
    std::string fixed;
    (void)strcpyAndFix(fixed, word->text());
    // The whole word: "cat" is not the word at a place that holds "concatenate".
    const std::string trimmed = spelltext::trimPunctuation(fixed);
    return trimmed == selectedText_ || spelltext::stripExtraPunct(trimmed) == selectedText_ ? word : nullptr;
}

// Fills the guess set for the word in the bad-word field. It uses the found word's own language
// dictionary when there is one, otherwise the preferences dictionary ("American.dct" when there
// are no preferences). It opens and closes a speller on each call.
void PanelSpellCheck::guessWord(kit::Object*)
{
    clearGuesses();
    const std::optional<std::string> word = PanelFind::fieldText(badWord_);
    if (!word || word->empty())
        return;
    const Preferences* prefs = preferencesOf(host_);
    std::string path = dictionaryFolder_ + "/" + (prefs ? prefs->spellCheckDictName() : std::string("American.dct"));
    if (const TextWord* found = selectedWord()) {
        const int own = found->langId();
        // Only ids 0 to 11 that have both a language row and a dictionary name switch the
        // dictionary and retitle the guess column.
        const PWDLanguage* row = own >= 0 && own < 12 ? check_langNum(short(own)) : nullptr;
        if (row && spelltext::dictNameFromLangId(own)) {
            path = dictionaryPath(dictionaryFolder_, spelltext::dictNameFromLangId(own));
            if (guessWordBrowser_)
                guessWordBrowser_->setTitle(utf8(nativeFromEnglish(row->name)), 0);
        }
    }
    struct stat info {};
    // With no dictionary file, the only guess is the "no guesses" note, and the correction field
    // gets the word itself.
    if (::stat(path.c_str(), &info) != 0) {
        addGuessWord(text("SpellCheckNoGuesses"));
        setField(correction_, *word);
        return;
    }
    if (!ensurePool())
        return;
    UserFreeSpace = PWDPurge;
    const PWDHandle speller = PWDInitSpell(path.c_str(), 0);
    if (!speller) {
        std::fputs("Guessing: PWDInitSpell() failed\n", stderr);
        std::fprintf(stderr, "  Couldn't initialize: %s\n", path.c_str());
        languageMissing(path);
        addGuessWord(text("SpellCheckNoGuesses"));
        reloadBrowser(guessWordBrowser_);
        return;
    }
    std::string mac = *word;
    spelltext::encodeNeXTToMac(mac);
    const PWDHandle handle = PWDGuess(speller, first(mac), last(mac), 1, 1);
    std::vector<std::string> guesses = spelltext::guessWords(handle);
    if (handle)
        CNSDisposHandle(handle);
    PWDKillSpell(speller);
    // The note is shown disabled by browserCreateRowsForColumn, so it cannot become a correction.
    if (guesses.empty())
        addGuessWord(text("SpellCheckNoGuesses"));
    for (std::string& guess : guesses) {
        spelltext::encodeMacToNeXT(guess);
        addGuessWord(guess);
    }
    reloadBrowser(guessWordBrowser_);
}

// ---- Picking and fixing.

void PanelSpellCheck::pickBadWord(kit::Object* sender)
{
    // Only selections in the bad-word browser count. With no cell selected the field is emptied;
    // otherwise the word is copied into the field and searched from the start.
    if (!badWordBrowser_ || sender != badWordBrowser_)
        return;
    const kit::Cell* cell = badWordBrowser_->selectedCell();
    if (!cell) {
        if (badWord_)
            badWord_->setStringValue("");
        return;
    }
    if (badWord_)
        badWord_->setStringValue(cell->stringValue());
    findFirst(sender);
}

void PanelSpellCheck::pickGuessWord(kit::Object* sender)
{
    if (!guessWordBrowser_ || sender != guessWordBrowser_)
        return;
    const kit::Cell* cell = guessWordBrowser_->selectedCell();
    // A disabled cell, such as the no-guesses note, gives an empty correction.
    if (cell && !cell->isEnabled())
        cell = nullptr;
    if (correction_)
        correction_->setStringValue(cell ? cell->stringValue() : std::string());
}

// Needs both the bad word and the correction to be non-empty and a find panel to exist; otherwise
// it beeps. After the replace, the main document is marked as edited.
void PanelSpellCheck::fix(kit::Object*)
{
    const std::optional<std::string> bad = PanelFind::fieldText(badWord_);
    const std::optional<std::string> correction = PanelFind::fieldText(correction_);
    PanelFind* find = bad && correction && !bad->empty() && !correction->empty() ? findPanel() : nullptr;
    if (!find) {
        kit::beep();
        return;
    }
    // The word shown is the one fixed: search only when the selection no
    // longer holds it.
    TextFlow* flow = find->currentFlow();
    TextSelection* selection = flow ? flow->textSelection() : nullptr;
    std::string selected;
    if (selection && !selection->isEmpty())
        (void)selection->writeTextToStream(selected, TextSelection::ExportPlain);
    if (selected == *bad) {
        // Replace acts on colours while the find panel is in colour mode.
        find->_enableText();
        if (find->findField())
            find->findField()->setStringValue(utf8(*bad));
        if (find->replaceField())
            find->replaceField()->setStringValue(utf8(*correction));
    } else if (!find->findFromRemote(utf8(*bad), utf8(*correction))) {
        kit::beep();
        return;
    }
    find->replace(this);
    if (LayoutDocument* document = mainDocument())
        document->setEdited(true);
}

// Replaces the current word, then moves on to the next listed word after it.
void PanelSpellCheck::fixAndFind(kit::Object* sender)
{
    fix(sender);
    findNext(sender);
}

// A double click in the guess browser fixes with that guess.
void PanelSpellCheck::doubleAction(kit::Object* sender) { fix(sender); }

// ---- Learning.

void PanelSpellCheck::learn(kit::Object* sender)
{
    // Nothing is learned unless the learned-words path can be created. Afterwards the show/hide
    // rule is applied again, so the new word is hidden from the list or kept there according to
    // the switch.
    if (!LearnedWords::createLearnPath(servicesOf(host_)))
        return;
    const std::optional<std::string> word = PanelFind::fieldText(badWord_);
    if (!word || word->empty()) {
        kit::beep();
        return;
    }
    addLearnedWord(*word);
    toggleLearnedWords(sender);
}

// Learns every listed word not already learned, all at once, then reloads the browser so those
// rows show as disabled.
void PanelSpellCheck::learnAll(kit::Object*)
{
    if (!LearnedWords::createLearnPath(servicesOf(host_)))
        return;
    std::set<std::string> words;
    for (const std::string& word : badWordSL_.words())
        if (!learnList_.contains(word))
            words.insert(word);
    if (!words.empty())
        (void)learnList_.learn(words, servicesOf(host_));
    reloadBrowser(badWordBrowser_);
}

// Follows the switch's state rather than flipping it. Showing appends every learned word, skipping
// any already listed; hiding removes every learned word. A selected list that keeps its size is
// reloaded with reloadColumn(0), and any other case with loadColumnZero.
void PanelSpellCheck::toggleLearnedWords(kit::Object*)
{
    const std::size_t before = badWordSL_.size();
    const bool selected = badWordBrowser_ && badWordBrowser_->selectedCell();
    const bool show = showLearnedWords_ && showLearnedWords_->state() != 0;
    if (show)
        for (const std::string& word : learnList_.words())
            addBadWord(word);
    else
        badWordSL_.removeIf([this](const std::string& word) { return learnList_.contains(word); });
    if (!badWordBrowser_)
        return;
    if (selected && badWordSL_.size() == before)
        badWordBrowser_->reloadColumn(0);
    else
        badWordBrowser_->loadColumnZero();
}

void PanelSpellCheck::editLearnedWords(kit::Object*)
{
    // Opens the learned-words file through the workspace, and beeps when it cannot.
    if (!kit::Workspace::sharedWorkspace().openFile(learnFilename()))
        kit::beep();
}

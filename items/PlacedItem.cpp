/*
 * Makes picture items from files, images, bytes or a pasteboard, and keeps their proportions,
 * scale and EPS comments. Every maker reads the picture first and makes the item only once that
 * succeeds. It then stores the source image, calls startCache, sets the frame to the picture's
 * natural size with the ratio derived from it, and records the file info. startCache must follow
 * each new source image, since drawing, the bounding box and custom colours all read the cache
 * entries rather than the source. A PostScript file with carriage returns may be converted on disk
 * before it is read, after the user is asked.
 */
#include "items/PlacedItem.h"

#include "core/Alert.h"
#include "core/Archiver.h"
#include "core/FileManager.h"
#include "core/Pasteboard.h"
#include "core/ProcessInfo.h"
#include "foundation/CMGeometry.h"
#include "foundation/FileManagerExtensions.h"
#include "foundation/PboardTypes.h"
#include "foundation/Preferences.h"
#include "foundation/Services.h"
#include "foundation/StyleGraphic.h"
#include "graphics/BitmapImageRep.h"
#include "graphics/EPSImageRep.h"
#include "items/ItemDocument.h"
#include "items/ItemHost.h"
#include "text/TextDocument.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <fstream>

namespace {

// Ratios this close count as equal: the picture is shown undistorted.
constexpr float RatioSlack = 5e-5f;

// Null services give null preferences, and initPreferenceDefaults then leaves the item with no
// fill and no line.
Preferences* preferencesOf(Services* services) { return services ? services->preferences() : nullptr; }

double now() { return kit::ProcessInfo::currentTime(); }

// Where the comments may be read: EPS data longer than 514 bytes must show a
// line end within them (a binary file has none); shorter data may be one
// line. False when the data is not to be read.
bool readableComments(std::string_view eps)
{
    const std::string_view head = eps.substr(0, 514);
    // Example: 600 bytes whose first line end is at byte 700 are not read; 300 bytes with no line
    // end at all are read as one line.
    return eps.size() <= 514 || head.find_first_of("\r\n") != std::string_view::npos;
}

// The lines of the data, each without its line end; lines end in CR, LF or
// CR LF. The last line counts only when a line end follows it, as the
// comments are read (a comment cut off by the end of the data is not
// trusted). Stops when f answers false.
template <class F>
void forEachEndedLine(std::string_view data, F&& f)
{
    std::size_t pos = 0;
    while (pos < data.size()) {
        const std::size_t end = data.find_first_of("\r\n", pos);
        // Trailing text with no line end after it is never handed to f.
        if (end == std::string_view::npos)
            return;
        if (!f(data.substr(pos, end - pos)))
            return;
        pos = end + 1;
        // A CR directly followed by LF is one line end, so CR LF never yields an empty line
        // between them.
        if (data[end] == '\r' && pos < data.size() && data[pos] == '\n')
            ++pos;
    }
}

bool isBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

// The text read as "%s - %s" reads it: a word, blanks, "-", blanks, a
// word. Answers the first word when all of it matched.
std::optional<std::string> firstOfHyphenPair(std::string_view text)
{
    std::size_t i = 0;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    const std::size_t start = i;
    // The first word runs up to a blank, so "a-b" is one word and then finds no hyphen after it.
    while (i < text.size() && !isBlank(text[i]))
        ++i;
    if (i == start)
        return std::nullopt;
    const std::string first(text.substr(start, i - start));
    while (i < text.size() && isBlank(text[i]))
        ++i;
    if (i >= text.size() || text[i] != '-')
        return std::nullopt;
    ++i;
    while (i < text.size() && isBlank(text[i]))
        ++i;
    // Only something non-blank after the hyphen is needed; it is not read as a word. Example: "pic
    // - Draw" gives "pic", while "pic -" gives none.
    if (i >= text.size())
        return std::nullopt;
    return first;
}

} // namespace

// ---- Set-up and creation.

void PlacedItem::initialize()
{
    kit::registerClass<PlacedItem>("PlacedItem");
    kit::Image::initialize();
    // In-line images are made here with no fill or line defaults: a path is read as a file, data
    // as picture bytes, and an image is wrapped as it is.
    InlineImage::factory() = [](InlineImage::Source source, bool makeSymLink,
                                std::string* error) -> std::shared_ptr<kit::Object> {
        switch (source.kind) {
        case InlineImage::Source::Kind::Path:
            return initWithContentsOfFile(source.text, makeSymLink, error, Defaults::None, source.services);
        case InlineImage::Source::Kind::Data:
            return initFromStream(source.text, error, Defaults::None);
        case InlineImage::Source::Kind::Image: {
            auto item = initWithImage(std::move(source.image), Defaults::None);
            // initWithImage gives no reason of its own, so one is supplied here.
            if (!item && error)
                *error = "the image has no picture";
            return item;
        }
        // A source of no kind falls through to the "no picture was given" error below.
        case InlineImage::Source::Kind::None:
            break;
        }
        if (error)
            *error = "no picture was given";
        return nullptr;
    };
}

PlacedItem::PlacedItem(Defaults defaults, const Preferences* preferences)
{
    // The picture starts with neither fill nor line; only preference defaults turn them on.
    adoptGraphicStyle(std::make_unique<StyleGraphic>());
    graphicStyle()->setHasFill(false);
    graphicStyle()->setHasLine(false);
    if (defaults == Defaults::Preferences)
        initPreferenceDefaults(preferences);
}

PlacedItem::~PlacedItem()
{
    // The entries' images must not call back into a half-destroyed item.
    for (PZInfo& entry : images_)
        if (entry.image) {
            entry.image->setDelegate(nullptr);
            entry.image->setReadyHandler(nullptr);
        }
}

void PlacedItem::initPreferenceDefaults(const Preferences* prefs)
{
    if (!prefs)
        return;
    StyleGraphic* style = graphicStyle();
    // A preferred fill is always white, whatever colour the preferences hold.
    if (prefs->hasFill()) {
        style->setFillColor(kit::Color::whiteColor());
        style->setHasFill(true);
    }
    if (prefs->hasLine()) {
        style->setLineWidth(prefs->lineWidth());
        // The line takes its width from the preferences, drawn in device CMYK with only the black
        // component set.
        style->setLineColor(kit::Color::colorWithDeviceCyan(0, 0, 0, 1, 1));
        style->setHasLine(true);
    }
}

std::unique_ptr<kit::Image> PlacedItem::imageFromData(std::string_view data, std::string* error)
{
    std::string why;
    auto image = kit::Image::imageWithData(data, &why);
    if (!image) {
        // An empty reason from the image reader is replaced, so a failure always carries some
        // text.
        if (error)
            *error = why.empty() ? "the data holds no picture" : why;
        return nullptr;
    }
    // The data is kept with the image, as initWithImage and reinitWithImage also do for images
    // handed to them.
    image->setDataRetained(true);
    return image;
}

void PlacedItem::startCache()
{
    images_.clear();
    // A single entry is never kept as a list. Without a source image the cache stays empty, and
    // bestRepresentationForDevice then answers null.
    itFlags_.manyViews = 0;
    if (sourceImage_)
        images_.push_back(_newPZInfo(sourceImage_->copy(), 1.0f));
}

std::shared_ptr<PlacedItem> PlacedItem::initWithContentsOfFile(const std::string& path, bool makeSymLink,
                                                               std::string* error, Defaults defaults,
                                                               Services* services)
{
    auto fail = [&](const std::string& why) -> std::shared_ptr<PlacedItem> {
        if (error)
            *error = why;
        return nullptr;
    };
    const auto attributes = kit::FileManager::fileAttributesAtPath(path);
    // A missing path, or anything that is not a regular file such as a directory, fails here.
    if (!attributes || attributes->type != kit::FileType::Regular)
        return fail("cannot read the file");
    // The size is checked before any bytes are read.
    if (attributes->size > kit::Image::maxFileBytes)
        return fail("the file is too large for a picture");
    // Converted first, so that the picture holds what the file now holds.
    if (!checkLineEndings(path, services))
        return fail(std::string());
    // Copied, never mapped: the user's file may be cut short later.
    const std::optional<std::string> bytes = kit::FileManager::contentsAtPath(path);
    if (!bytes)
        return fail("cannot read the file");
    std::string why;
    std::unique_ptr<kit::Image> image = imageFromData(*bytes, &why);
    if (!image)
        return fail(why);

    // The item is made only after the picture has been read, so no failure leaves a half-made item
    // behind.
    auto item = std::make_shared<PlacedItem>(defaults, preferencesOf(services));
    item->filename_ = path;
    item->piFlags_.isLinked = makeSymLink;
    item->sourceImage_ = std::move(image);
    // Must come after sourceImage_ is set: the cache is built as a copy of it.
    item->startCache();
    const kit::Size natural = item->sourceImage_->size();
    item->setFrameSize(natural);
    // A zero width or height leaves the ratio at 0, and _makeNatural then does nothing. Example:
    // 200 by 100 gives 2.0.
    if (natural.width != 0.0f && natural.height != 0.0f)
        item->naturalRatio_ = natural.width / natural.height;
    item->calcFileInfo();
    return item;
}

std::shared_ptr<PlacedItem> PlacedItem::initWithImage(std::unique_ptr<kit::Image> image, Defaults defaults,
                                                      Services* services)
{
    // A null or invalid image makes no item; the caller supplies the error.
    if (!image || !image->isValid())
        return nullptr;
    image->setDataRetained(true);
    auto item = std::make_shared<PlacedItem>(defaults, preferencesOf(services));
    item->piFlags_.isLinked = 0;
    std::optional<std::string> name;
    // A bitmap is detected on the last representation and EPS on the best one. An EPS without a
    // usable title, or any other kind, is named Image.eps.
    if (dynamic_cast<kit::BitmapImageRep*>(image->lastRepresentation())) {
        name = "Image.tiff";
    } else if (auto* eps = dynamic_cast<kit::EPSImageRep*>(image->bestRepresentationForDevice())) {
        name = getEPSFilename(eps->EPSRepresentation());
    }
    if (!name)
        name = "Image.eps";
    item->sourceImage_ = std::move(image);
    item->setFilename(uniqueEmbeddedFilename(name, std::nullopt));
    item->startCache();
    const kit::Size natural = item->sourceImage_->size();
    item->setFrameSize(natural);
    if (natural.width != 0.0f && natural.height != 0.0f)
        item->naturalRatio_ = natural.width / natural.height;
    // A held picture has no file date, so the time of making stands in for it.
    item->lastModifyTime_ = now();
    item->calcFileInfo();
    return item;
}

std::shared_ptr<PlacedItem> PlacedItem::initFromStream(std::string_view data, std::string* error, Defaults defaults,
                                                       Services* services)
{
    std::unique_ptr<kit::Image> image = imageFromData(data, error);
    if (!image)
        return nullptr;
    auto item = initWithImage(std::move(image), defaults, services);
    // Set after initWithImage, whose calcFileInfo runs first. Sizes beyond INT32_MAX are clamped:
    // 3 GB of data is stored as 2147483647.
    if (item)
        item->filesize_ = static_cast<std::int32_t>(std::min<std::size_t>(data.size(), INT32_MAX));
    return item;
}

bool PlacedItem::checkLineEndings(const std::string& path, const Strings* strings)
{
    auto stringForKey = [strings](const char* key) { return stringFor(strings, key); };
    // The first two characters and at most 1025 after them, as many as the
    // file holds.
    std::string head(1027, '\0');
    {
        std::ifstream in(path, std::ios::binary);
        // An unreadable file is passed on unconverted, so the later read reports it instead.
        if (!in)
            return true;
        in.read(head.data(), static_cast<std::streamsize>(head.size()));
        // A file shorter than the buffer sets the stream's fail bit, but gcount still gives the
        // bytes read; the head shrinks to them.
        head.resize(static_cast<std::size_t>(std::max<std::streamsize>(0, in.gcount())));
    }
    if (head.size() < 2 || head.compare(0, 2, "%!") != 0)
        return true;
    // Only carriage returns within the head are looked for; one later in the file does not prompt
    // the question.
    if (head.find('\r', 2) == std::string::npos)
        return true;

    kit::beep();
    // Convert is the default button, Continue the alternate and Cancel the other; the default
    // falls through to the conversion below.
    const int answer = kit::runAlertPanel(stringForKey("Import"), stringForKey("CarriageReturns"),
                                          stringForKey("Convert"), stringForKey("Continue"), stringForKey("Cancel"),
                                          {path});
    // Cancel: the caller gives up on the file.
    if (answer == kit::AlertOtherReturn)
        return false;
    // Continue: the file is read with its carriage returns as they are.
    if (answer == kit::AlertAlternateReturn)
        return true;

    // The converted file is written whole under a temporary name and only
    // then takes the file's place, so that a failure at any step leaves the
    // user's file as it was, under its own name; the original is kept
    // beside it with ".orig" added.
    const std::optional<std::string> original = kit::FileManager::contentsAtPath(path);
    bool converted = false;
    if (original) {
        std::string out;
        out.reserve(original->size());
        for (std::size_t i = 0; i < original->size(); ++i) {
            const char c = (*original)[i];
            // Both CR and CR LF become a single LF. Example: "a\r\nb\rc" becomes "a\nb\nc".
            if (c == '\r') {
                out.push_back('\n');
                if (i + 1 < original->size() && (*original)[i + 1] == '\n')
                    ++i;
            } else {
                out.push_back(c);
            }
        }
        // The original copy is written first; when that fails, the short-circuit leaves the user's
        // file untouched.
        converted = kit::FileManager::writeFileAtomically(path + ".orig", *original) &&
                    kit::FileManager::writeFileAtomically(path, out);
    }
    if (converted)
        return true;
    kit::beep();
    kit::runAlertPanel(stringForKey("Import"), stringForKey("ConvertError"), std::string(), std::string(),
                       std::string());
    return false;
}

void PlacedItem::reinitWithImage(std::unique_ptr<kit::Image> image)
{
    // A null image leaves the item as it was.
    if (!image)
        return;
    image->setDataRetained(true);
    piFlags_.isLinked = 0;
    sourceImage_ = std::move(image);
    startCache();
    // The ratio comes from the current frame, not from the new picture's size, since the frame is
    // kept.
    if (frame_.size.width != 0.0f && frame_.size.height != 0.0f)
        naturalRatio_ = frame_.size.width / frame_.size.height;
    lastModifyTime_ = now();
    // Cleared because the new picture's custom colours have not been read yet.
    readCustomColors_ = 0;
    calcFileInfo();
}

bool PlacedItem::reinitFromStream(std::string_view data, std::string* error)
{
    std::unique_ptr<kit::Image> image = imageFromData(data, error);
    if (!image)
        return false;
    reinitWithImage(std::move(image));
    // Set after reinitWithImage, so it overrides the size recorded by its calcFileInfo.
    filesize_ = static_cast<std::int32_t>(std::min<std::size_t>(data.size(), INT32_MAX));
    return true;
}

Item* PlacedItem::reinitFromPasteboard(const std::string& pasteboardName)
{
    kit::Pasteboard& pboard = kit::Pasteboard::pasteboardWithName(pasteboardName);
    const std::string type = getPasteType(pboard.types());
    // Only PostScript and TIFF can replace the picture. Other pasteboard types leave the item
    // unchanged and answer null.
    if (type != kit::PostScriptPboardType && type != kit::TIFFPboardType) {
        std::printf("reinitFromPasteboard: not a reinitable type\n");
        return nullptr;
    }
    const std::optional<std::string> data = pboard.dataForType(type);
    if (!data) {
        std::printf("reinitFromPasteboard: unable to read stream from pboard\n");
        return nullptr;
    }
    // On success the same item is answered, changed in place.
    return reinitFromStream(*data) ? this : nullptr;
}

// ---- State.

void PlacedItem::setFilename(const std::optional<std::string>& name)
{
    filename_ = name;
    calcFileInfo();
}

std::optional<std::string> PlacedItem::resolvedname() const
{
    // While the file cannot be found no name is given, even though filename_ still holds it.
    return piFlags_.cantFind ? std::nullopt : filename_;
}

void PlacedItem::pleaseListFlows(std::vector<TextFlow*>& flows, std::vector<Item*>& images)
{
    (void)flows;
    // The flows list is left alone; each picture appears at most once in the images list.
    if (std::find(images.begin(), images.end(), this) == images.end())
        images.push_back(this);
}

float PlacedItem::currentRatio() const
{
    // A zero height would divide by zero, so the natural ratio stands in. Example: 300 by 150
    // gives 2.0.
    return frame_.size.height == 0.0f ? naturalRatio_ : frame_.size.width / frame_.size.height;
}

bool PlacedItem::isEPSFile() const
{
    return dynamic_cast<kit::EPSImageRep*>(bestRepresentationForDevice()) != nullptr;
}

kit::ImageRep* PlacedItem::bestRepresentationForDevice() const
{
    // This is the first cache entry, which after startCache is the zoom-1 copy of the source
    // image.
    const kit::Image* first = images_.empty() ? nullptr : images_.front().image.get();
    return first ? first->bestRepresentationForDevice() : nullptr;
}

kit::ImageRep* PlacedItem::_getImageRep() const
{
    // The representation that is drawn (the largest page of a TIFF file),
    // so that the natural box and the drawing agree.
    for (auto entry = images_.rbegin(); entry != images_.rend(); ++entry)
        if (entry->image && entry->image->bestRepresentationForDevice())
            return entry->image->bestRepresentationForDevice();
    // An empty cache, or entries with no representation, give null.
    return nullptr;
}

bool PlacedItem::_getBoundingBox(kit::Rect* box) const
{
    *box = kit::Rect{};
    const kit::ImageRep* rep = _getImageRep();
    if (!rep)
        return false;
    if (const auto* eps = dynamic_cast<const kit::EPSImageRep*>(rep)) {
        *box = eps->boundingBox();
        // An EPS with an empty bounding box counts as having none.
        return !kit::isEmptyRect(*box);
    }
    *box = {{0, 0}, rep->size()};
    return true;
}

kit::Rect PlacedItem::originalFrame() const
{
    kit::Rect box{};
    _getBoundingBox(&box);
    return box;
}

bool PlacedItem::getScale(float* sx, float* sy) const
{
    *sx = 1.0f;
    *sy = 1.0f;
    kit::Rect box{};
    // Scale is frame over natural box. Example: a box of 100 by 50 in a frame of 200 by 100 gives
    // 2 and 2. Without a usable box both stay 1.
    if (_getBoundingBox(&box) && box.size.width != 0.0f && box.size.height != 0.0f) {
        *sx = frame_.size.width / box.size.width;
        *sy = frame_.size.height / box.size.height;
    }
    // Near-equal scales are made exactly equal, so the picture is treated as undistorted. The
    // answer is always true.
    if (std::fabs(*sx - *sy) < RatioSlack)
        *sy = *sx;
    return true;
}

bool PlacedItem::shouldResizeNaturally() const
{
    // A frame of no height always counts as natural, since its ratio is the natural one.
    return frame_.size.height == 0.0f || std::fabs(currentRatio() - naturalRatio_) <= RatioSlack;
}

void PlacedItem::makeNatural()
{
    // Nothing is done for an untransformed frame that is already in proportion.
    if (isTransformed() || std::fabs(currentRatio() - naturalRatio_) > RatioSlack)
        _makeNatural(true);
}

void PlacedItem::_makeNatural(bool resetMatrix)
{
    // A zero or non-finite ratio could not size the frame, so it is left as it is.
    if (naturalRatio_ == 0.0f || !std::isfinite(naturalRatio_))
        return;
    float m[4], inverse[4];
    getMatrix(m);
    invertMatrix(m, inverse);
    const kit::Point origin = frame_.origin;
    // The frame's centre and origin are passed through the matrix and its inverse to place the new
    // origin.
    kit::Point centre{frame_.origin.x + frame_.size.width / 2, frame_.origin.y + frame_.size.height / 2};
    applyMatrixToPoint(&centre, &origin, m);
    kit::Point newOrigin = origin;
    applyMatrixToPoint(&newOrigin, &centre, inverse);
    kit::Size size = frame_.size;
    // The frame only shrinks. Example: 100 by 100 at a natural 2.0 becomes 100 by 50, while 300 by
    // 100 becomes 200 by 100.
    if (currentRatio() < naturalRatio_)
        size.height = size.width / naturalRatio_;
    else
        size.width = size.height * naturalRatio_;
    // With resetMatrix false the transform is kept, and calcInfo below recomputes for it.
    if (resetMatrix && isTransformed())
        setMatrix(identity);
    // The next screen drawing compares a linked file again (and reads it).
    piFlags_.needsChecking = 1;
    lastModifyTime_ = now();
    setFrameSize(size);
    setFrameOrigin(newOrigin);
    if (isTransformed())
        calcInfo();
}

void PlacedItem::flip(int direction)
{
    Item::flip(direction);
    // A flipped picture must be compared and rendered again.
    piFlags_.needsChecking = 1;
    lastModifyTime_ = now();
}

void PlacedItem::calcUpdateBounds(kit::Rect* rect) const
{
    const StyleGraphic* style = graphicStyle();
    // The frame line is centred on the frame; the empty-frame form draws a
    // hairline on it.
    const float grow = style && style->hasLine() ? 1.0f + style->lineWidth() / 2.0f : 1.0f;
    *rect = kit::insetRect(*rect, -grow, -grow);
    Item::calcUpdateBounds(rect);
}

TextDocument* PlacedItem::linkDocument() const
{
    // Null when the item has no host or the host has no text document.
    ItemHost* host = this->host();
    return host ? host->textDocument() : nullptr;
}

void PlacedItem::resolveInDocument(TextDocument* textDocument)
{
    ItemDocument* document = textDocument ? textDocument->itemDocument() : nullptr;
    // Only an item without a page is moved; one already on a page keeps it.
    if (!page() && document)
        setPage(document->masterHost());
    calcFileInfo();
    // The colours are read from the first cache entry, so the cache must exist by now.
    _getEPSCustomColors(bestRepresentationForDevice(), document);
}

void PlacedItem::audit(int indent) const
{
    Item::audit(indent);
    // Appends the file name and the link state flags after the base item's audit.
    std::printf("\t%s", filename_ ? filename_->c_str() : "(null)");
    if (piFlags_.isLinked)
        std::printf(" linked");
    if (piFlags_.cantFind)
        std::printf(" cantFind");
    std::printf("\n");
}

// ---- EPS comments.

std::optional<std::string> PlacedItem::getEPSFilename(std::string_view eps)
{
    // Empty data, or binary data with no early line end, gives no name.
    if (eps.empty() || !readableComments(eps))
        return std::nullopt;
    std::optional<std::string_view> title;
    // Only the first "%%Title:" line counts; the scan stops there.
    forEachEndedLine(eps, [&](std::string_view line) {
        if (line.substr(0, 8) != "%%Title:")
            return true;
        title = line.substr(8);
        return false;
    });
    if (!title)
        return std::nullopt;
    std::string_view text = *title;
    while (!text.empty() && text.front() == ' ')
        text.remove_prefix(1);
    // A title that is empty once spaces are stripped, or longer than 1023 characters, gives no
    // name.
    if (text.empty() || text.size() > 1023)
        return std::nullopt;
    // The title is text: a NUL byte ends it.
    text = text.substr(0, text.find('\0'));
    // A "name - program" title gives the last path part of the name plus ".eps". Example:
    // "/tmp/pic - Draw" gives "pic.eps".
    if (std::optional<std::string> first = firstOfHyphenPair(text)) {
        // A name, never a path: the picture's file lies in the document.
        std::string word = *first;
        word.erase(0, word.rfind('/') == std::string::npos ? 0 : word.rfind('/') + 1);
        if (word.empty())
            return std::nullopt;
        return word + ".eps";
    }
    // Otherwise the text after the last "(" and then after the last "/" is taken, up to ")".
    // Example: "(art/logo.ps)" gives "logo.ps", and "(logo)" gives "logo.eps".
    if (const std::size_t open = text.rfind('('); open != std::string_view::npos)
        text = text.substr(open + 1);
    if (const std::size_t slash = text.rfind('/'); slash != std::string_view::npos)
        text = text.substr(slash + 1);
    if (text.empty())
        return std::nullopt;
    text = text.substr(0, text.find(')'));
    // Nothing but ")" is no name either.
    if (text.empty())
        return std::nullopt;
    std::string name(text);
    // A name that already has a dot keeps its own extension.
    if (name.find('.') == std::string::npos)
        name += ".eps";
    return name;
}

std::vector<std::string> PlacedItem::customColorNames(std::string_view eps)
{
    std::vector<std::string> names;
    if (eps.empty() || !readableComments(eps))
        return names;
    bool inRun = false;
    forEachEndedLine(eps, [&](std::string_view line) {
        std::string_view rest;
        // A "%%CMYKCustomColor:" line starts a run, "%%+" lines continue it only while in a run,
        // and any other line ends it.
        if (line.substr(0, 18) == "%%CMYKCustomColor:") {
            inRun = true;
            rest = line.substr(18);
        } else if (inRun && line.substr(0, 3) == "%%+") {
            const std::size_t space = line.find(' ');
            // A continuation line's names start after its first space; with no space nothing is
            // read from it.
            rest = space == std::string_view::npos ? std::string_view() : line.substr(space + 1);
        } else {
            inRun = false;
            return true;
        }
        // Only the first parenthesised name on a line is taken. Example: "%%CMYKCustomColor: 0 1 0
        // 0 (Red)" gives "Red".
        const std::size_t open = rest.find('(');
        if (open == std::string_view::npos)
            return true;
        std::string_view name = rest.substr(open + 1);
        if (name.empty() || name.size() > 1023)
            return true;
        // A name runs to the ")" or, when there is none, to the end of the line.
        name = name.substr(0, name.find(')'));
        if (!name.empty())
            names.emplace_back(name);
        return true;
    });
    return names;
}

bool PlacedItem::_getEPSCustomColors(const kit::ImageRep* rep, ItemDocument* document)
{
    const auto* eps = dynamic_cast<const kit::EPSImageRep*>(rep);
    // A representation that is not EPS gives false and leaves the read mark unchanged.
    if (!eps)
        return false;
    const std::string& data = eps->EPSRepresentation();
    // Empty EPS data counts as handled, but it is not marked as read.
    if (data.empty())
        return true;
    // Marked as read even without a document, although then no colours are added.
    readCustomColors_ = 1;
    if (!document)
        return true;
    // Each name is handed to the document in the order found in the comments.
    for (const std::string& name : customColorNames(data))
        document->addCustomColor(name);
    return true;
}

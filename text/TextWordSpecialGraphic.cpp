// In-line graphics: a special word of type 101 that holds a placed picture
// item, takes its size from it, sits on the baseline by the offsets of the
// picture's EPS comments, draws it in the line, stands for it in the
// document's graphic-links list and passes its questions on to it.

#include "text/TextWordSpecial.h"

#include "core/ProcessInfo.h"
#include "foundation/Services.h"
#include "foundation/StyleChar.h"
#include "graphics/DrawContext.h"
#include "graphics/EPSImageRep.h"
#include "graphics/Font.h"
#include "text/TextColumn.h"
#include "text/TextGraphic.h"
#include "text/TextDocument.h"
#include "text/TextFlow.h"
#include "text/TextParagraph.h"

#include <charconv>
#include <cmath>

namespace {

// Offsets larger than a page (or than any EPS box may be) say nothing sound.
constexpr float MaxOffset = 14400.0f;

// Whether two lengths differ by a whole point or more.
bool differsByAPoint(float a, float b)
{
    // A difference counts only once it reaches a whole point either way. For example, 10.9 against
    // 10.0 truncates 0.9 to 0 and does not differ, while 11.0 against 10.0 does; a NaN or infinite
    // difference always counts as differing.
    const float d = a - b;
    return !std::isfinite(d) || std::trunc(d) != 0.0f;
}

// Up to four numbers as "%f %f %f %f" reads them: blanks before each, stop
// at the first that does not read. A value that is not finite or is
// oversized reads as 0.
void readNumbers(std::string_view text, float (&out)[4])
{
    // One index runs through all four reads. A failed read returns at once, so earlier entries
    // keep their values and later ones keep the caller's: " 3 -4.5 x" sets out[0] = 3 and out[1] =
    // -4.5 and leaves out[2] and out[3] alone.
    std::size_t i = 0;
    for (float& value : out) {
        while (i < text.size() && (text[i] == ' ' || text[i] == '\t'))
            ++i;
        double v = 0;
        const char* start = text.data() + i;
        const auto [next, error] = std::from_chars(start, text.data() + text.size(), v);
        if (error != std::errc() || next == start)
            return;
        i += static_cast<std::size_t>(next - start);
        // A reading such as 20000 lies beyond MaxOffset and stores 0, but the scan still moves
        // past it.
        value = std::isfinite(v) && std::fabs(v) <= MaxOffset ? static_cast<float>(v) : 0.0f;
    }
}

} // namespace

std::unique_ptr<TextWordSpecial> TextWordSpecial::initFromSourceFileName(InlineImage::Source source,
                                                                         bool makeSymLink, std::string* error)
{
    auto word = std::make_unique<TextWordSpecial>(TextWordGraphic);
    // The preferences are read before the source is moved into the factory.
    const Preferences* preferences = source.services ? source.services->preferences() : nullptr;
    const InlineImage::Factory& make = InlineImage::factory();
    std::shared_ptr<kit::Object> picture = make ? make(std::move(source), makeSymLink, error) : nullptr;
    // The error text is written here only when no factory exists; a factory that fails leaves
    // whatever error it wrote.
    if (!picture) {
        if (!make && error)
            *error = "pictures cannot be placed";
        return nullptr;
    }
    // The reference must be set first, because watchPicture and _initGraphic both reach the
    // picture through objectReference.
    word->setObjectReference(std::move(picture));
    word->watchPicture();
    word->_initGraphic(preferences);
    return word;
}

TextGraphic* TextWordSpecial::graphic() const
{
    return wordType_ == TextWordGraphic ? dynamic_cast<TextGraphic*>(objectReference()) : nullptr;
}

Item* TextWordSpecial::graphicItem() const
{
    TextGraphic* picture = graphic();
    return picture ? picture->graphicItem() : nullptr;
}

InlineImage* TextWordSpecial::inlineImage() const
{
    return wordType_ == TextWordGraphic ? dynamic_cast<InlineImage*>(objectReference()) : nullptr;
}

void TextWordSpecial::watchPicture()
{
    InlineImage* picture = inlineImage();
    if (!picture)
        return;
    // The observer holds only a weak link, so it does nothing once the word is gone, or when the
    // word has no column or the column has no document. Otherwise it asks the document to update
    // the word's column.
    kit::WeakLink<TextWordSpecial> self(this);
    picture->setPictureReadyObserver([self] {
        TextWordSpecial* word = self.get();
        TextColumn* column = word ? word->textItem() : nullptr;
        TextDocument* document = column ? column->textDocument() : nullptr;
        if (!document)
            return;
        std::vector<kit::Object*> items{columnObject(column)};
        document->notifyUpdate(nullptr, &items);
    });
}

void TextWordSpecial::registerLink(TextDocument* document)
{
    // Once: a word typed in is listed as it is inserted, and resolving its
    // document's pages later must not list it twice.
    if (!document || wordType_ != TextWordGraphic || listedIn_.get() == document)
        return;
    document->addLink(this);
    // With the document remembered, a second call for the same document returns early, while a
    // call for another document lists the word there as well.
    listedIn_ = document;
}

void TextWordSpecial::getEPSOffset(const kit::ImageRep* rep, bool flip, float* x, float* y, float* width,
                                   float* fourth)
{
    // All four results stay 0 unless an EPS representation has a %%Translation: or %%Baseline:
    // line before %%EndComments. The first such line ends the scan, and with a \r\n pair the empty
    // line between them matches nothing.
    float v[4] = {0, 0, 0, 0};
    bool baseline = false, found = false;
    if (const auto* eps = dynamic_cast<const kit::EPSImageRep*>(rep)) {
        const std::string& data = eps->EPSRepresentation();
        std::string_view text(data);
        std::size_t pos = 0;
        while (pos < text.size() && !found) {
            std::size_t end = text.find_first_of("\r\n", pos);
            const std::string_view line = text.substr(pos, end == std::string_view::npos ? end : end - pos);
            if (line.substr(0, 13) == "%%EndComments")
                break;
            for (const std::string_view key : {std::string_view("%%Translation:"), std::string_view("%%Baseline:")}) {
                if (line.substr(0, key.size()) == key) {
                    readNumbers(line.substr(key.size()), v);
                    baseline = key == "%%Baseline:";
                    found = true;
                    break;
                }
            }
            if (end == std::string_view::npos)
                break;
            pos = end + 1;
        }
    }
    if (found) {
        // "%%Baseline: 0 12" gives y = -12 without flip and 12 with it. "%%Translation: 0 12"
        // gives -12 either way.
        v[1] = -v[1];
        if (baseline && flip)
            v[1] = -v[1];
    }
    *x = v[0];
    *y = v[1];
    *width = v[2];
    *fourth = v[3];
}

TextWordSpecial* TextWordSpecial::_initGraphic(const Preferences* outside)
{
    TextGraphic* picture = graphic();
    // The text becomes one space, the single character whose widths stand for the picture.
    if (std::string(text()) != " ")
        setText(" ");
    kit::Size size{};
    if (picture) {
        const kit::Size natural = picture->graphicNaturalSize();
        // The picture is resized only when it is a whole point off the scaled natural size. For
        // example, natural 100 x 50 at scale 0.5 targets 50 x 25, and a current 50.4 x 25 is kept
        // and used as the size.
        const kit::Size target{natural.width * scaleX_, natural.height * scaleY_};
        size = picture->graphicSize();
        if (differsByAPoint(size.width, target.width) || differsByAPoint(size.height, target.height)) {
            picture->sizeGraphicTo(target.width, target.height);
            size = target;
        }
    }
    wordPieceInfo_[0].height = size.height;
    float fourth = 0;
    getEPSOffset(inlineImage() ? inlineImage()->bestRepresentationForDevice() : nullptr, baselineFlip(outside), &offX_,
                 &offY_, &tabLocation_, &fourth);
    // Tracing "%%Baseline: 0 12" without flip, with scaleY_ 0.5 and height 25: offY_ is -12, then
    // -6, so descent_ is 6 and offY_ ends at 25 - 6 = 19.
    offY_ *= scaleY_;
    descent_ = -offY_;
    offY_ = size.height + offY_;
    tabLocation_ *= scaleX_;
    // A non-zero third EPS number, scaled by scaleX_, becomes the advance; otherwise the picture's
    // width does, and graphicWidth_ always keeps that width.
    const float width = tabLocation_ != 0.0f ? tabLocation_ : size.width;
    graphicWidth_ = size.width;
    setWidthOfChar(width, 0);
    setScreenWidthOfChar(width, 0);
    setXWidth(width);
    setScreenWidth(width);
    computeWithStyle(nullptr);
    return this;
}

void TextWordSpecial::forwardToImage(const std::function<void(Item&)>& operation)
{
    TextGraphic* picture = graphic();
    if (!picture)
        return;
    // A change under a point in either direction leaves the word's scale, measure and paragraph
    // untouched.
    const kit::Size before = picture->graphicSize();
    operation(*picture->graphicItem());
    const kit::Size after = picture->graphicSize();
    if (!differsByAPoint(after.width, before.width) && !differsByAPoint(after.height, before.height))
        return;
    picture->getGraphicScale(&scaleX_, &scaleY_);
    computeWithStyle(nullptr);
    if (paragraph_) {
        paragraph_->forceDirty();
        paragraph_->recompute();
    }
}

void TextWordSpecial::replaceFilenameWith(const std::string& path)
{
    InlineImage* picture = inlineImage();
    if (!picture)
        return;
    picture->replaceFilenameWith(path);
    // A zero scale would make _initGraphic size the picture to 0 x 0, so it is taken as 1 instead.
    if (scaleX_ == 0.0f)
        scaleX_ = 1.0f;
    if (scaleY_ == 0.0f)
        scaleY_ = 1.0f;
    _initGraphic();
    if (paragraph_)
        paragraph_->recompute();
}

TextWordSpecial* TextWordSpecial::reinitFromPasteboard(const std::string& pasteboardName)
{
    if (TextGraphic* picture = graphic())
        picture->reinitGraphicFromPasteboard(pasteboardName);
    // This runs even without a picture, and then leaves a single space of width and height 0.
    _initGraphic();
    if (paragraph_)
        paragraph_->recompute();
    return this;
}

// ---- The links list's questions.

std::optional<std::string> TextWordSpecial::filename() const
{
    // Unlike the other questions, this one does not check the word type: any GraphicLink object
    // answers.
    const auto* picture = dynamic_cast<const GraphicLink*>(objectReference());
    return picture ? picture->filename() : std::nullopt;
}

bool TextWordSpecial::isLinked() const
{
    const InlineImage* picture = inlineImage();
    return picture && picture->isLinked();
}

bool TextWordSpecial::cantFind() const
{
    const InlineImage* picture = inlineImage();
    // Without a picture the word answers as a file that cannot be found, with size 0 and the
    // current time as its modify time.
    return picture ? picture->cantFind() : true;
}

bool TextWordSpecial::needsChecking() const
{
    const InlineImage* picture = inlineImage();
    return picture && picture->needsChecking();
}

void TextWordSpecial::setNeedsChecking(bool flag)
{
    if (InlineImage* picture = inlineImage())
        picture->setNeedsChecking(flag);
}

std::int32_t TextWordSpecial::filesize() const
{
    const InlineImage* picture = inlineImage();
    return picture ? picture->filesize() : 0;
}

std::optional<double> TextWordSpecial::lastModifyTime() const
{
    const InlineImage* picture = inlineImage();
    return picture ? picture->lastModifyTime() : std::optional<double>(kit::ProcessInfo::currentTime());
}

TextDocument* TextWordSpecial::linkDocument() const
{
    TextColumn* column = textItem();
    return column ? column->textDocument() : nullptr;
}

bool TextWordSpecial::checkSelfInView(DocumentView* view, const kit::Rect& bounds, const kit::Rect& update)
{
    (void)view;
    (void)update;
    // True means nothing needs doing: there is no picture, no check is pending, or the column's
    // update bounds miss the given bounds. A word with no column goes straight to the file check.
    InlineImage* picture = inlineImage();
    if (!picture || !picture->needsChecking())
        return true;
    // The picture moves with its text: the column that shows it stands for
    // its place on the page.
    if (TextColumn* column = textItem()) {
        kit::Rect shown{};
        column->getUpdateBounds(&shown, nullptr);
        if (!kit::intersectsRect(shown, bounds))
            return true;
    }
    return picture->checkFileInfoWithForce(false);
}

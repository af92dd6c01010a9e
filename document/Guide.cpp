/*
 * Registers Guide with the archiver, supplies the shared colours pages draw guides in, copies a
 * guide, clears partner links to a guide that leaves a list, and writes and reads a guide in an
 * archive. The archive holds the location and orientation as a float and a char ("fc"), then the
 * delegate, then the partner, and reading takes them back in that same order. On reading, a
 * document found as the delegate stands for the masters it keeps for its guides. A partner that is
 * not a guide stops the read with an exception.
 */
#include "document/Guide.h"

#include "core/Coder.h"
#include "core/Exception.h"
#include "document/LayoutDocument.h"

void Guide::initialize()
{
    kit::registerClass<Guide>("Guide");
}

kit::ColorRef Guide::masterColor()
{
    // Built on the first call and then shared by every later call, as in pagesColor.
    static const kit::ColorRef color = kit::Color::colorWithDeviceRed(0.5f, 0.85882f, 1.0f, 1.0f);
    return color;
}

kit::ColorRef Guide::pagesColor()
{
    static const kit::ColorRef color = kit::Color::colorWithDeviceRed(0.3098f, 1.0f, 0.41568f, 1.0f);
    return color;
}

// Between the platform's light gray (2/3) and white.
float Guide::masterGray() { return (2.0f / 3.0f + 1.0f) / 2.0f; }

// The platform's dark gray.
float Guide::pagesGray() { return 1.0f / 3.0f; }

std::unique_ptr<Guide> Guide::copy() const
{
    auto copy = std::make_unique<Guide>(location_, orientation_);
    // Only the copy's own links are set: the original's partner still names the original, not the
    // copy.
    copy->delegate_ = delegate_;
    copy->partner_ = partner_;
    return copy;
}

void forgetPartnerLinks(const std::vector<std::unique_ptr<Guide>>& guides, const Guide* guide)
{
    if (!guide)
        return;
    // Only guides whose partner is exactly this guide are cleared, and null entries in the list
    // are passed over.
    for (const auto& other : guides)
        if (other && other->partner() == guide)
            other->forgetPartner();
}

void Guide::encodeWithCoder(kit::Coder& coder) const
{
    coder.encodeValuesOfObjCTypes("fc", location_, orientation_);
    coder.encodeConditionalObject(delegate_ ? delegate_->storedDelegate() : nullptr);
    coder.encodeConditionalObject(partner_.get());
}

kit::Object* Guide::initWithCoder(kit::Coder& coder)
{
    coder.decodeValuesOfObjCTypes("fc", &location_, &orientation_);
    // A document stands for the delegate it keeps for its guides.
    kit::Object* delegate = coder.decodeObject();
    if (auto* document = dynamic_cast<LayoutDocument*>(delegate))
        delegate_ = &document->masters();
    else
        delegate_ = dynamic_cast<GuideDelegate*>(delegate);
    kit::Object* partner = coder.decodeObject();
    Guide* guide = dynamic_cast<Guide*>(partner);
    if (partner && !guide)
        throw kit::Exception(kit::ArchiverArchiveInconsistencyException, "a guide's partner is not a guide");
    partner_ = guide;
    return this;
}

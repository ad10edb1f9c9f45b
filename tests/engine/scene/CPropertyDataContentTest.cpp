/*
 * Tests for values that refer to loaded content, such as fonts and sounds. Their text is the
 * content's name relative to the manager's current folder. Reading a text resolves the name
 * through the manager, which loads or clears the object. Interpolation switches the object only at
 * the end, and equality also compares the kind of value. The Fonts fixture registers two fonts and
 * a sound with a fake content manager and keeps handles to both fonts, so tests can compare
 * getContent() against them by pointer.
 */
#include "engine/scene/CPropertyDataContent.h"

#include "engine/content/ContentType.h"
#include "engine/core/CString.h"
#include "engine/scene/CPropertyDataFont.h"
#include "engine/scene/CPropertyDataSound.h"
#include "engine/scene/PropertyValues.h"
#include "tests/engine/scene/PropertyTestSupport.h"

#include <gtest/gtest.h>

#include <string>

namespace {

struct Fonts {
    Fonts() : manager(new FakeContentManager) {
        manager->addAvailable(ContentTypeFont, u"fonts/Caption.mfnt");
        manager->addAvailable(ContentTypeFont, u"fonts/Small.mfnt");
        manager->addAvailable(ContentTypeSound, u"sounds/Click.ogg");
        caption = CRefHandle<IContent>(manager->object(ContentTypeFont, u"fonts/Caption.mfnt"));
        small = CRefHandle<IContent>(manager->object(ContentTypeFont, u"fonts/Small.mfnt"));
    }
    CRefHandle<FakeContentManager> manager;
    CRefHandle<IContent> caption;
    CRefHandle<IContent> small;
};

// getPropertyString gives a view; copying it into a std::string lets EXPECT_EQ compare against
// plain literals.
std::string valueText(const CRefHandle<IPropertyData>& value) { return std::string(getPropertyString(value).view()); }

} // namespace

TEST(CPropertyDataContent, TextIsTheContentNameRelativeToTheCurrentFolder) {
    Fonts fonts;
    CRefHandle<IPropertyData> value = CPropertyDataFont::create(fonts.caption.get());
    EXPECT_EQ(valueText(value), "fonts/Caption.mfnt");
    // Pushing "fonts/Menu.mscn" makes "fonts/" the current folder, so "fonts/Caption.mfnt" is
    // written as "Caption.mfnt".
    fonts.manager->pushFolder(CStringW(u"fonts/Menu.mscn"));
    EXPECT_EQ(valueText(value), "Caption.mfnt");
    EXPECT_EQ(getPropertyStringW(value), CStringW(u"Caption.mfnt"));

    // Without a manager the name is written as it is.
    CRefHandle<CPropertyDataFont> detached = CPropertyDataFont::create(fonts.caption.get());
    detached->setContentManager(nullptr);
    EXPECT_EQ(valueText(detached), "fonts/Caption.mfnt");
    // A value built from only a manager holds no object, so its text is empty.
    EXPECT_EQ(valueText(CRefHandle<IPropertyData>(new CPropertyDataFont(fonts.manager.get()))), "");
}

TEST(CPropertyDataContent, ReadingANameLoadsOrDropsTheObject) {
    Fonts fonts;
    fonts.manager->pushFolder(CStringW(u"fonts/Menu.mscn"));
    CRefHandle<CPropertyDataFont> value(new CPropertyDataFont(fonts.manager.get()));

    // The short name is resolved against the pushed folder, so the manager's last load is the full
    // path "fonts/Small.mfnt".
    value->fromString("Small.mfnt");
    EXPECT_EQ(value->getContent(), fonts.small.get());
    EXPECT_EQ(fonts.manager->loads.back(), u"fonts/Small.mfnt");

    // An unknown name leaves no object, but the value keeps its manager so later names still
    // resolve.
    value->fromString("Missing.mfnt");
    EXPECT_EQ(value->getContent(), nullptr);
    EXPECT_EQ(value->getContentManager(), fonts.manager.get());

    value->fromStringW(CStringW(u"Caption.mfnt"));
    EXPECT_EQ(value->getContent(), fonts.caption.get());
    value->fromString("");
    EXPECT_EQ(value->getContent(), nullptr);

    // Without a manager a text changes nothing.
    CRefHandle<CPropertyDataSound> sound(new CPropertyDataSound(nullptr));
    // The load count is taken first, so the next checks show that a value without a manager loads
    // nothing anywhere.
    const size_t loads = fonts.manager->loads.size();
    sound->fromString("sounds/Click.ogg");
    EXPECT_EQ(sound->getContent(), nullptr);
    EXPECT_EQ(fonts.manager->loads.size(), loads);
    EXPECT_EQ(sound->getContentType(), ContentTypeSound);
}

TEST(CPropertyDataContent, InterpolationSwitchesAtTheEnd) {
    Fonts fonts;
    CRefHandle<IPropertyData> from = CPropertyDataFont::create(fonts.caption.get());
    CRefHandle<IPropertyData> to = CPropertyDataFont::create(fonts.small.get());
    // Built without a manager; the check below shows interpolation fills it in from the source
    // object.
    CRefHandle<CPropertyDataFont> out(new CPropertyDataFont(nullptr));

    // At 0.5 the output takes the source font, and true reports that it changed.
    EXPECT_TRUE(from->interpolate(to.get(), out.get(), 0.5f));
    EXPECT_EQ(out->getContent(), fonts.caption.get());
    EXPECT_EQ(out->getContentManager(), fonts.manager.get());   // taken from the object
    // At 0.9 the output already holds the source font, so nothing changes and false is returned.
    EXPECT_FALSE(from->interpolate(to.get(), out.get(), 0.9f)); // already that font
    EXPECT_TRUE(from->interpolate(to.get(), out.get(), 1.0f));
    EXPECT_EQ(out->getContent(), fonts.small.get());

    EXPECT_TRUE(from->equals(CPropertyDataFont::create(fonts.caption.get()).get()));
    EXPECT_FALSE(from->equals(to.get()));
    // A sound refers to content too, but is another kind.
    EXPECT_FALSE(from->equals(CPropertyDataSound::create(fonts.caption.get()).get()));
}

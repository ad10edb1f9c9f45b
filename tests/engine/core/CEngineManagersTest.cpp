/*
 * Tests the engine-wide managers object and two registries it provides. The emitter factory maps
 * exact type names to creation functions, and the named-object registry holds one reference per
 * named entry. The creation functions here return fixed addresses and record the name they were
 * given. CountedManager counts its destructions so reference handling can be checked.
 */
#include "engine/core/CEngineManagers.h"

#include "engine/core/CEmitterFactory.h"
#include "engine/core/CNamedObjectRegistry.h"
#include "engine/core/CObjectName.h"
#include "engine/core/CRandom.h"
#include "engine/core/CRefHandle.h"

#include <gtest/gtest.h>

namespace {

// Emitter classes live in a higher library; the factory only passes their
// pointers on, so fixed addresses stand in for new emitters here.
char pointEmitter;
CObjectName lastName;

// Stores the name so the test can check that the factory passes its argument through unchanged.
BaseEmitter* createPoint(const CObjectName& name) {
    lastName = name;
    return reinterpret_cast<BaseEmitter*>(&pointEmitter);
}

char otherEmitter;
BaseEmitter* createOther(const CObjectName&) { return reinterpret_cast<BaseEmitter*>(&otherEmitter); }

// The destructor is protected, so the object is only destroyed through its reference count; each
// destruction raises the counter passed in.
class CountedManager : public CRefCounted {
public:
    explicit CountedManager(int* deaths) : m_deaths(deaths) {}

protected:
    ~CountedManager() override { ++*m_deaths; }

private:
    int* m_deaths;
};

} // namespace

// instance() returns the same object on every call. Seeding the shared generator with 5489 must
// make its next value equal the first value of a default-constructed CRandom.
TEST(CEngineManagers, OneInstanceHoldsTheCoreRegistries) {
    CEngineManagers& managers = CEngineManagers::instance();
    EXPECT_EQ(&CEngineManagers::instance(), &managers);
    ASSERT_NE(managers.getRandom(), nullptr);
    ASSERT_NE(managers.getEmitterFactory(), nullptr);
    ASSERT_NE(managers.getNamedObjectRegistry(), nullptr);
    EXPECT_EQ(managers.getEmitterFactory()->getMask(), 0u);

    CRandom reference;
    managers.getRandom()->seed(5489);
    EXPECT_EQ(managers.getRandom()->next(), reference.next());
}

TEST(CEmitterFactory, CreatesByRegisteredTypeName) {
    CRefHandle<CEmitterFactory> factory(new CEmitterFactory);
    const CObjectName name(nullptr, u"Sparks");
    EXPECT_EQ(factory->createEmitter(u"PointEmitter", name), nullptr);

    // Before registration, creating by this name returned null. Registering a null function later
    // removes the type again.
    factory->registerEmitterType(u"PointEmitter", &createPoint);
    EXPECT_TRUE(factory->hasEmitterType(u"PointEmitter"));
    EXPECT_EQ(factory->createEmitter(u"PointEmitter", name), reinterpret_cast<BaseEmitter*>(&pointEmitter));
    EXPECT_EQ(lastName, name);
    // Type names are exact.
    EXPECT_EQ(factory->createEmitter(u"pointemitter", name), nullptr);
    EXPECT_EQ(factory->createEmitter(u"RectangleEmitter", name), nullptr);
    // A name registered again keeps its first function.
    factory->registerEmitterType(u"PointEmitter", &createOther);
    EXPECT_EQ(factory->createEmitter(u"PointEmitter", name), reinterpret_cast<BaseEmitter*>(&pointEmitter));

    factory->registerEmitterType(u"PointEmitter", nullptr);
    EXPECT_FALSE(factory->hasEmitterType(u"PointEmitter"));
}

// a starts with one reference from its handle, and entries "a" and "b" add two more. Replacing "b"
// with b gives one back, leaving each with 2. Destroying the registry releases every entry, so
// both drop back to 1 and nothing is destroyed.
TEST(CNamedObjectRegistry, HoldsOneReferencePerEntryAndReleasesThemAll) {
    int deaths = 0;
    CRefHandle<CountedManager> a(new CountedManager(&deaths));
    CRefHandle<CountedManager> b(new CountedManager(&deaths));
    {
        CRefHandle<CNamedObjectRegistry> registry(new CNamedObjectRegistry);
        registry->setObject(u"a", a.get());
        registry->setObject(u"b", a.get());
        registry->setObject(u"b", b.get()); // replaces: a loses one reference
        EXPECT_EQ(a->referenceCount(), 2);
        EXPECT_EQ(b->referenceCount(), 2);
        EXPECT_EQ(registry->getObject(u"b"), b.get());
        EXPECT_EQ(registry->getObject(u"c"), nullptr);
        registry->setObject(u"c", nullptr); // nothing to remove
        EXPECT_EQ(registry->size(), 2u);
    }
    EXPECT_EQ(a->referenceCount(), 1);
    EXPECT_EQ(b->referenceCount(), 1);
    EXPECT_EQ(deaths, 0);
}

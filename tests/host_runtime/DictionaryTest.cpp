/*
 * Checks the dictionary through which a host finds components and creates them by name. The
 * lookups run against the entries that the test components put there, by interface, type name or
 * entry name. Creation is then followed to a working object and its release, including the
 * two-step search in which a play support names the player component to create. Shared counters,
 * `alive` and the number of builder factory calls, show whether objects really ended and factories
 * really ran.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "HostPlatform/runtime/NUVDictionary.h"
#include "NUVIMavletPlaySupport.h"
#include "NUVIMavletPlayerCusto.h"
#include "TestComponents.h"

using namespace testcomponents;

namespace {

// Keeps the order of the entries, so comparing the names checks the order as well.
std::vector<std::string> NamesOf(const std::vector<NUVDictionaryEntry>& entries) {
  std::vector<std::string> names;
  names.reserve(entries.size());
  for (const auto& entry : entries) names.push_back(entry.name);
  return names;
}

// The test program's own entries, in the order listed, whatever other entries exist.
std::vector<std::string> OwnEntries() {
  // Serves as a filter only: the result follows the dictionary's order, not this one, so the
  // comparison with a fixed list really tests registration order.
  const std::vector<std::string> own{"TestPlaySupport", "TestPlayerCusto",
                                     "TestWidgetSYPMetaClassBuilder", "Unregistered"};
  std::vector<std::string> found;
  for (const auto& name : NamesOf(NUVDictionary::Entries()))
    if (std::find(own.begin(), own.end(), name) != own.end()) found.push_back(name);
  return found;
}

TEST(DictionaryTest, KeepsEntriesInRegistrationOrder) {
  EXPECT_EQ(OwnEntries(),
            (std::vector<std::string>{"TestPlaySupport", "TestPlayerCusto",
                                      "TestWidgetSYPMetaClassBuilder", "Unregistered"}));
  const auto entries = NUVDictionary::Entries();
  const auto builder = std::find_if(entries.begin(), entries.end(), [](const auto& e) {
    return e.name == "TestWidgetSYPMetaClassBuilder";
  });
  // The iterator is dereferenced below, so a missing entry must end the test here.
  ASSERT_NE(builder, entries.end());
  EXPECT_EQ(builder->kind, NUVDictionaryEntry::Kind::Builder);
  // A builder entry carries no component description; code that walks the entries must look at the
  // kind before using this pointer.
  EXPECT_EQ(builder->component, nullptr);
}

TEST(DictionaryTest, FindsActiveEntriesByInterfaceTypeNameAndName) {
  const auto supports = NUVDictionary::FindByInterface(NUVIMavletPlaySupport::MetaObject());
  EXPECT_EQ(NamesOf(supports), std::vector<std::string>{"TestPlaySupport"})
      << "the inactive entry is not offered";
  EXPECT_EQ(NamesOf(NUVDictionary::FindByInterface("NUVIMavletPlayerCusto")),
            std::vector<std::string>{"TestPlayerCusto"});
  EXPECT_TRUE(NUVDictionary::FindByInterface("NoSuchInterface").empty());
  // The cast selects the meta class overload, since a bare nullptr would fit the name overload
  // too.
  EXPECT_TRUE(NUVDictionary::FindByInterface(static_cast<const NUVMetaClass*>(nullptr)).empty());

  const auto custo = NUVDictionary::FindByTypeName(kPlayerCustoType);
  ASSERT_TRUE(custo);
  EXPECT_EQ(custo->name, "TestPlayerCusto");
  EXPECT_EQ(custo->interfaceMeta, NUVIMavletPlayerCusto::MetaObject());
  EXPECT_EQ(custo->flags, 1);
  EXPECT_FALSE(NUVDictionary::FindByTypeName("NUVNull")) << "\"NUVNull\" names no component";
  EXPECT_FALSE(NUVDictionary::FindByTypeName("Missing_Type"));

  EXPECT_TRUE(NUVDictionary::FindByName("TestPlaySupport"));
  EXPECT_TRUE(NUVDictionary::FindByName("TestWidgetSYPMetaClassBuilder"));
  // The same name does appear in Entries(), as the first test shows: the full list keeps inactive
  // entries, while the lookups leave them out.
  EXPECT_FALSE(NUVDictionary::FindByName("Unregistered"));
  EXPECT_FALSE(NUVDictionary::FindByName(nullptr));
}

TEST(DictionaryTest, CreatesAWorkingComponentByTypeName) {
  NUVBaseUnknown* made = NUVDictionary::CreateComponent(kPlayerCustoType);
  ASSERT_NE(made, nullptr);
  // The new object comes with one reference, which belongs to the caller.
  EXPECT_EQ(made->GetReferenceCount(), 1u);
  EXPECT_STREQ(made->IsA(), "TestPlayerCusto");
  // Adds a second reference, so both Reset and Release are needed further down before `alive` can
  // drop to 0.
  NUVIMavletPlayerCusto_var custo(made);
  ASSERT_TRUE(custo);
  // Play answers E_FAIL on the fresh component and S_OK after the two Init calls; the null
  // arguments are enough for that.
  EXPECT_EQ(custo->Play(), E_FAIL);
  custo->Init(static_cast<NUVBaseUnknown*>(nullptr));
  custo->Init(static_cast<NUVPathElement*>(nullptr));
  EXPECT_EQ(custo->Play(), S_OK);
  custo.Reset();
  made->Release();
  EXPECT_EQ(TestPlayerCusto::alive, 0);
  EXPECT_EQ(NUVDictionary::CreateComponent("Missing_Type"), nullptr);
}

TEST(DictionaryTest, PlayerFindsThePlaySupportAndThroughItThePlayerCustomisation) {
  // What the host's player does: the play support of the interface, then the component it names.
  const auto supports = NUVDictionary::FindByInterface(NUVIMavletPlaySupport::MetaObject());
  // Guards the access to supports[0] below.
  ASSERT_EQ(supports.size(), 1u);
  NUVBaseUnknown* made = NUVDictionary::Create(supports[0]);
  ASSERT_NE(made, nullptr) << "the play support's creation function gives none";
  EXPECT_EQ(made->GetReferenceCount(), 1u);
  NUVIMavletPlaySupport_var support(made);
  // The _var already holds its own reference, so the object survives this and ends with the Reset
  // further down.
  made->Release();
  ASSERT_TRUE(support);
  unsigned char allowed = 0;
  NUVUnicodeString reason;
  EXPECT_EQ(support->IsAllowed(allowed, reason), S_OK);
  EXPECT_EQ(allowed, 1);
  NUVString id;
  // The id is a string of the test's own, so it can still be used after the play support has
  // ended.
  ASSERT_EQ(support->GetPlayCustoComponentID(id), S_OK);
  support.Reset();
  EXPECT_EQ(TestPlaySupport::alive, 0);

  NUVBaseUnknown* custo = NUVDictionary::CreateComponent(id.CastToCharPtr());
  ASSERT_NE(custo, nullptr);
  EXPECT_STREQ(custo->IsA(), "TestPlayerCusto");
  custo->Release();
}

TEST(DictionaryTest, BuilderEntriesCallTheirFactory) {
  // The factory counter belongs to the whole program, so the checks are relative to its value at
  // this point.
  const int before = BuilderFactoryCalls();
  // The factory itself returns null, which looks the same as a failed lookup. Only the counter,
  // one higher, proves that it ran.
  EXPECT_EQ(NUVDictionary::CreateBuilder("TestWidgetSYPMetaClassBuilder"), nullptr);
  EXPECT_EQ(BuilderFactoryCalls(), before + 1);
  EXPECT_EQ(NUVDictionary::CreateBuilder("TestPlaySupport"), nullptr) << "not a builder";
  EXPECT_EQ(NUVDictionary::CreateBuilder("Missing"), nullptr);
  // Still one higher than at the start: neither a component entry nor an unknown name reaches a
  // factory.
  EXPECT_EQ(BuilderFactoryCalls(), before + 1);
}

}  // namespace

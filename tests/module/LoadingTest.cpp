/*
 * Loads the built module with dlopen and checks what the load leaves behind: entries in the
 * dictionary, meta classes, components that can be made by name, and the exported symbols. Each
 * test that needs the module calls Module() first, so whichever runs first does the loading and
 * the tests do not depend on their order. The last test stands apart: it does not call Module()
 * but reads the library's symbol table through nm.
 */
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <set>
#include <string>

#include "HostPlatform/runtime/NUVDictionary.h"
#include "HostPlatform/testing/NUVMetaClassCalls.h"
#include "HostPlatform/testing/NUVTestPlatform.h"
#include "NUVIMavletPlaySupport.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVMetaClass.h"
#include "NUVString.h"
#include "NUVUnicodeString.h"

namespace {

// The library is loaded once, as the host loads it, and never unloaded.
void* Module() {
  // RTLD_NOW resolves the undefined symbols at the load, so a missing one fails here and not at
  // its first call; RTLD_LOCAL keeps the module's symbols from serving libraries loaded later. The
  // static keeps a failed load as well: later calls return the same null without another try.
  static void* handle = dlopen(NUV_MODULE_FILE, RTLD_NOW | RTLD_LOCAL);
  return handle;
}

TEST(ModuleLoading, RegistersThreeEntriesInOrder) {
  ASSERT_NE(Module(), nullptr) << dlerror();
  std::vector<std::string> names;
  for (const NUVDictionaryEntry& e : NUVDictionary::Entries()) names.push_back(e.name);
  const std::vector<std::string> expected = {"NUVRbaTurntablePlaySupport",
                                             "NUVRbaTurntablePlayerCusto",
                                             "NUVRbaTurntableWidgetSYPMetaClassBuilder"};
  EXPECT_EQ(names, expected);
  const auto entries = NUVDictionary::Entries();
  ASSERT_EQ(entries.size(), 3u);
  EXPECT_STREQ(entries[0].interfaceMeta->GetClassName(), "NUVIMavletPlaySupport");
  EXPECT_STREQ(entries[1].interfaceMeta->GetClassName(), "NUVIMavletPlayerCusto");
  EXPECT_EQ(entries[1].TypeName(), "Rendering_PlayerCusto");
  EXPECT_EQ(entries[0].flags, 1);
}

TEST(ModuleLoading, MetaClassesExistAfterLoadingAndAreNotRetrievedAgain) {
  ASSERT_NE(Module(), nullptr);
  NUVMetaClass* support = NUVMetaClass::Find("NUVRbaTurntablePlaySupport");
  NUVMetaClass* custo = NUVMetaClass::Find("NUVRbaTurntablePlayerCusto");
  ASSERT_NE(support, nullptr);
  ASSERT_NE(custo, nullptr);
  EXPECT_TRUE(custo->IsAKindOf("NUVIMavletPlayerCusto"));
  EXPECT_STREQ(custo->GetFrameworkName(), "RenderingBase");
  // Taken after both lookups, so that only the creation below can move the counter.
  const long calls = NUVMetaClassCalls::Retrieves();
  // Without this, a counter that never moves would satisfy the equality at the end.
  ASSERT_GT(calls, 0) << "loading made the module's meta classes, yet no request was counted";
  auto entry = NUVDictionary::FindByTypeName("Rendering_PlayerCusto");
  ASSERT_TRUE(entry.has_value());
  NUVBaseUnknown* made = NUVDictionary::Create(*entry);
  ASSERT_NE(made, nullptr);
  made->Release();
  EXPECT_EQ(NUVMetaClassCalls::Retrieves(), calls);
}

TEST(ModuleLoading, PlayerFindsAWorkingPlaySupportAndItsComponent) {
  ASSERT_NE(Module(), nullptr);
  nuvtest::ResetPlatform();
  const auto supports = NUVDictionary::FindByInterface(NUVIMavletPlaySupport::MetaObject());
  ASSERT_EQ(supports.size(), 1u);
  NUVBaseUnknown* made = NUVDictionary::Create(supports[0]);
  ASSERT_NE(made, nullptr);
  // The smart pointer holds a reference of its own, so the one that came with Create is given back
  // right away; `support` keeps the object alive from here on.
  NUVIMavletPlaySupport_var support(made);
  made->Release();
  ASSERT_TRUE(support);
  // Starts at 0 so that the 1 checked below must have been written by the call; `reason` starts
  // with a text to show that a granted permission leaves it alone.
  unsigned char allowed = 0;
  NUVUnicodeString reason("kept");
  EXPECT_EQ(support->IsAllowed(allowed, reason), S_OK);
  EXPECT_EQ(allowed, 1);
  EXPECT_TRUE(reason == "kept");
  NUVString id("previous text");
  EXPECT_EQ(support->GetPlayCustoComponentID(id), S_OK);
  EXPECT_STREQ(id.CastToCharPtr(), "Rendering_PlayerCusto");
  EXPECT_STREQ(support->IsA(), "NUVRbaTurntablePlaySupport");

  // Follows the player's route: the identifier just obtained from the play support is the key that
  // makes the component.
  NUVBaseUnknown* component = NUVDictionary::CreateComponent(id.CastToCharPtr());
  ASSERT_NE(component, nullptr);
  NUVIMavletPlayerCusto_var custo(component);
  component->Release();
  ASSERT_TRUE(custo);
  EXPECT_STREQ(custo->IsA(), "NUVRbaTurntablePlayerCusto");
  // With the creation reference released, the 1 left is the smart pointer's.
  EXPECT_EQ(custo->GetReferenceCount(), 1u);
  EXPECT_EQ(custo->Play(), E_FAIL);  // not initialised
  NUVMavletMaxiPlayerStyle style;
  EXPECT_EQ(custo->GetMaxiPlayerStyle(style), S_OK);
  custo->Clear();
}

// Names the library exports, with constructor and destructor variants merged; the linker's own
// symbols, the type information the language adds for exported classes, and sanitizer
// bookkeeping are left out.
std::set<std::string> ExportedNames() {
  std::set<std::string> names;
  // -D reads the dynamic symbols, the ones other libraries can link to, and -C demangles them, so
  // the set holds readable signatures. The quotes keep a path with spaces in one word.
  const std::string command = std::string("nm -D --defined-only -C '") + NUV_MODULE_FILE + "'";
  FILE* pipe = popen(command.c_str(), "r");
  // An empty set makes the caller fail with every expected name reported missing.
  if (!pipe) return names;
  char line[4096];
  while (fgets(line, sizeof line, pipe)) {
    std::string text(line);
    if (!text.empty() && text.back() == '\n') text.pop_back();
    // "<address> <type> <name>"
    const auto first = text.find(' ');
    // Without a first space `first` is npos, and npos + 1 wraps to 0; the second search then finds
    // nothing either, so such a line is skipped by the check below.
    const auto second = text.find(' ', first + 1);
    if (second == std::string::npos) continue;
    // Takes the whole rest of the line, as demangled names hold spaces themselves, as in "IsA()
    // const".
    const std::string name = text.substr(second + 1);
    if (name == "_init" || name == "_fini" || name == "__bss_start" || name == "_edata" ||
        name == "_end" || name.rfind("typeinfo", 0) == 0 ||
        name.find("__odr_asan") != std::string::npos || name.rfind("__asan", 0) == 0 ||
        name.rfind("__ubsan", 0) == 0)
      continue;
    // Variants of one constructor have different mangled names but demangle to the same text, so
    // the set keeps them once.
    names.insert(name);
  }
  pclose(pipe);
  return names;
}

TEST(ModuleLoading, ExportsExactlyTheComponentsTheFactoriesAndTheMarker) {
  const std::set<std::string> names = ExportedNames();
  const std::string s = "NUVRbaTurntablePlaySupport::";
  const std::string c = "NUVRbaTurntablePlayerCusto::";
  const std::set<std::string> expected = {
      s + "NUVRbaTurntablePlaySupport()",
      s + "~NUVRbaTurntablePlaySupport()",
      "vtable for NUVRbaTurntablePlaySupport",
      s + "meta_object",
      s + "ClassId()",
      s + "ClassName()",
      s + "CreateItself()",
      s + "GetMetaObject() const",
      s + "GetPlayCustoComponentID(NUVString&)",
      s + "IsA() const",
      s + "IsAKindOf(char const*) const",
      s + "IsAllowed(unsigned char&, NUVUnicodeString&)",
      s + "MetaObject()",
      c + "NUVRbaTurntablePlayerCusto()",
      c + "~NUVRbaTurntablePlayerCusto()",
      "vtable for NUVRbaTurntablePlayerCusto",
      c + "meta_object",
      c + "CancelCB(NUVCommand*, NUVNotification*, void*)",
      c + "ClassId()",
      c + "ClassName()",
      c + "Clear()",
      c + "CreateItself()",
      c + "Execute()",
      c + "GetEditorValue(NUVUnicodeString&)",
      c + "GetIndex(int&)",
      c + "GetMaxiPlayerSpeedMode(NUVMavletMaxiPlayerSpeedMode&)",
      c + "GetMaxiPlayerStyle(NUVMavletMaxiPlayerStyle&)",
      c + "GetMetaObject() const",
      c + "GetPlayExperience(NUVBaseUnknown const*, NUVPlayExperience&)",
      c + "Init(NUVPathElement*)",
      c + "Init(NUVBaseUnknown*)",
      c + "IsA() const",
      c + "IsAKindOf(char const*) const",
      c + "MetaObject()",
      c + "OnChangeLoopMode(NUVMavletMaxiPlayerLoopMode&)",
      c + "OnDecreaseSpeed(float)",
      c + "OnEditorChanged(NUVUnicodeString const&)",
      c + "OnGoToBegin()",
      c + "OnGoToEnd()",
      c + "OnIncreaseSpeed(float)",
      c + "OnJumpToTime(float)",
      c + "OnPlayBack()",
      c + "OnPlayList()",
      c + "OnSimulationOptions()",
      c + "Pause()",
      c + "Play()",
      c + "SetAnimationParameters(float, float, bool, int)",
      c + "SetIndex(int)",
      c + "StepBackward()",
      c + "StepForward()",
      c + "WidgetDestroyed()",
      "CreateBOANUVIMavletPlaySupportNUVRbaTurntablePlaySupport",
      "CreateBOANUVIMavletPlayerCustoNUVRbaTurntablePlayerCusto",
      "fctCreateNUVRbaTurntableWidgetSYPMetaClassBuilder",
      "KOBRELL_ZEMX_INTERNAL_NUVRbaTurntable"};
  // 13 names of the play support, 38 of the player customisation and 4 others make 55; a name
  // listed twice would shrink the set and show here.
  EXPECT_EQ(expected.size(), 55u);
  // Both directions are checked: the first loop catches a symbol that is exported without being
  // listed, the second a listed one that is gone.
  for (const std::string& name : names) EXPECT_TRUE(expected.count(name)) << "exported: " << name;
  for (const std::string& name : expected) EXPECT_TRUE(names.count(name)) << "missing: " << name;
}

}  // namespace

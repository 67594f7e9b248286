/*
 * Pins down what the adapter classes do when a component overrides nothing, or just part of an
 * interface. The tests call the adapters through interface references and compare return codes,
 * output values and reference counts. They also check how an int speed call reaches a float
 * override, how the play support holds its object, what the meta classes report and how a path
 * element keeps its children. Objects come from `new` with one reference, which either Owned or
 * the test itself gives back.
 */
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "NUVAdapterIMavletPlaySupport.h"
#include "NUVAdapterIMavletPlayerCusto.h"
#include "NUVMetaClass.h"
#include "NUVPathElement.h"
#include "NUVPlayExperience.h"
#include "NUVString.h"
#include "NUVUnicodeString.h"

namespace {

// Holds the one reference that `new` gives and releases it at the end of the scope, also when an
// ASSERT leaves the test early. It must not be copied, since each copy would release the same
// object.
template <class T>
struct Owned {
  T* object = new T;
  ~Owned() { object->Release(); }
};

// A component that provides only the float forms of the speed controls.
class SpeedOnly : public NUVAdapterIMavletPlayerCusto {
 public:
  using NUVAdapterIMavletPlayerCusto::OnDecreaseSpeed;
  using NUVAdapterIMavletPlayerCusto::OnIncreaseSpeed;
  // Overriding one overload hides the base's others of the same name. The using declarations above
  // keep the int forms callable on this class.
  HRESULT OnIncreaseSpeed(float factor) override {
    // The cast drops the fraction, so a factor of 2.0 is recorded as "up 2;".
    calls += "up " + std::to_string(static_cast<int>(factor)) + ";";
    return S_OK;
  }
  HRESULT OnDecreaseSpeed(float factor) override {
    calls += "down " + std::to_string(static_cast<int>(factor)) + ";";
    return S_OK;
  }
  std::string calls;
};

TEST(AdapterTest, PlayerCustoLeavesTheComponentsOperationsNotImplemented) {
  Owned<NUVAdapterIMavletPlayerCusto> owned;
  NUVIMavletPlayerCusto& custo = *owned.object;
  MavletAnimState state = MavletAnimState_PlayingForward;
  NUVMavletMaxiPlayerLoopMode loop = NUVMavletMaxiPlayerLoopMode_Loop;
  NUVMavletMaxiPlayerSpeedMode speed = NUVMavletMaxiPlayerSpeedMode_Steps;
  NUVMavletMaxiPlayerStyle style = NUVMavletMaxiPlayerStyle_Simple;
  // The text, the index 7 and the chosen enum values serve as markers: the checks after the loop
  // find them unchanged, so a call that is not implemented must leave its output arguments alone.
  NUVUnicodeString text("unchanged");
  NUVPlayExperience experience;
  int index = 7;
  const struct {
    const char* name;
    std::function<HRESULT()> call;
  } data[] = {
      {"Init(path)", [&] { return custo.Init(static_cast<NUVPathElement*>(nullptr)); }},
      {"Init(object)", [&] { return custo.Init(static_cast<NUVBaseUnknown*>(nullptr)); }},
      {"Clear", [&] { return custo.Clear(); }},
      {"Play", [&] { return custo.Play(); }},
      {"Execute", [&] { return custo.Execute(); }},
      {"Pause", [&] { return custo.Pause(); }},
      {"SetIndex", [&] { return custo.SetIndex(3); }},
      {"GetIndex", [&] { return custo.GetIndex(index); }},
      {"StepForward", [&] { return custo.StepForward(); }},
      {"StepBackward", [&] { return custo.StepBackward(); }},
      {"OnGoToBegin", [&] { return custo.OnGoToBegin(); }},
      {"OnPlayBack", [&] { return custo.OnPlayBack(); }},
      {"OnGoToEnd", [&] { return custo.OnGoToEnd(); }},
      {"OnChangeLoopMode", [&] { return custo.OnChangeLoopMode(loop); }},
      {"OnJumpToTime", [&] { return custo.OnJumpToTime(1.5f); }},
      {"OnSimulationOptions", [&] { return custo.OnSimulationOptions(); }},
      {"OnPlayList", [&] { return custo.OnPlayList(); }},
      {"OnIncreaseSpeed(float)", [&] { return custo.OnIncreaseSpeed(1.0f); }},
      {"OnIncreaseSpeed(int)", [&] { return custo.OnIncreaseSpeed(1); }},
      {"OnDecreaseSpeed(float)", [&] { return custo.OnDecreaseSpeed(1.0f); }},
      {"OnDecreaseSpeed(int)", [&] { return custo.OnDecreaseSpeed(1); }},
      {"OnEditorChanged", [&] { return custo.OnEditorChanged(text); }},
      {"GetEditorValue", [&] { return custo.GetEditorValue(text); }},
      {"GetMaxiPlayerSpeedMode", [&] { return custo.GetMaxiPlayerSpeedMode(speed); }},
      {"GetMaxiPlayerStyle", [&] { return custo.GetMaxiPlayerStyle(style); }},
      {"GetPlayExperience", [&] { return custo.GetPlayExperience(&custo, experience); }},
  };
  // EXPECT and not ASSERT, so that one wrong operation does not hide the rows after it.
  for (const auto& c : data) EXPECT_EQ(c.call(), E_NOTIMPL) << c.name;
  EXPECT_EQ(index, 7);
  EXPECT_EQ(text, "unchanged");
  EXPECT_EQ(speed, NUVMavletMaxiPlayerSpeedMode_Steps);
  EXPECT_EQ(style, NUVMavletMaxiPlayerStyle_Simple);
  // S_FALSE is a success code, unlike E_NOTIMPL, so a caller that tests for failure would not stop
  // here. The return value alone says that no state was forced.
  EXPECT_EQ(custo.ForceAnimationState(state), S_FALSE) << "the adapter forces no state";
  EXPECT_EQ(state, MavletAnimState_PlayingForward);
}

TEST(AdapterTest, PlayerCustoAnswersThePlayersDefaults) {
  Owned<NUVAdapterIMavletPlayerCusto> owned;
  NUVIMavletPlayerCusto& custo = *owned.object;
  // The outputs in this test start with values other than the expected ones, so a getter that
  // returned S_OK without writing would be caught.
  MavletPlayMode mode = MavletPlayMode_Execution;
  EXPECT_EQ(custo.GetPlayMode(mode), S_OK);
  EXPECT_EQ(mode, MavletPlayMode_Animation);
  int step = 0, boundary = 0;
  EXPECT_EQ(custo.GetSpeedStepAndBoundaries(step, boundary), S_OK);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(boundary, 4);
  // Set back to 0, or the second getter could pass on the values left by the first.
  step = boundary = 0;
  EXPECT_EQ(custo.GetMaxiPlayerSpeedStepAndBoundaries(step, boundary), S_OK);
  EXPECT_EQ(step, 1);
  EXPECT_EQ(boundary, 4);
  int minimum = 0, maximum = 0;
  NUVUnicodeString unit("minutes");
  EXPECT_EQ(custo.GetMaxiPlayerMinMaxUnit(minimum, maximum, unit), S_OK);
  EXPECT_EQ(minimum, 1);
  // The range reads together with its unit: from 1 to 86400 seconds, where the caller's "minutes"
  // has been replaced.
  EXPECT_EQ(maximum, 86400);
  EXPECT_EQ(unit, "s");
  unsigned char visible = 0;
  EXPECT_EQ(custo.GetPlayerVisibility(visible), S_OK);
  EXPECT_EQ(visible, 1);
  NUVMavletMaxiPlayerLoopMode loop = NUVMavletMaxiPlayerLoopMode_BackAndForth;
  EXPECT_EQ(custo.GetDefaultLoopMode(loop), S_OK);
  EXPECT_EQ(loop, NUVMavletMaxiPlayerLoopMode_Once);
}

TEST(AdapterTest, SteppedSpeedControlsReachTheComponentsFloatForms) {
  Owned<SpeedOnly> owned;
  NUVIMavletPlayerCusto& custo = *owned.object;
  // The argument 2 is an int and selects the int form, which SpeedOnly does not override. The
  // adapter passes it on to the float form, and that override records "up 2;". In the plain
  // adapter the same path ends in E_NOTIMPL.
  EXPECT_EQ(custo.OnIncreaseSpeed(2), S_OK);
  EXPECT_EQ(custo.OnDecreaseSpeed(3), S_OK);
  EXPECT_EQ(owned.object->calls, "up 2;down 3;");
}

TEST(AdapterTest, PlaySupportKeepsAReferenceOnItsObject) {
  auto* adapter = new NUVAdapterIMavletPlaySupport;
  NUVIMavletPlaySupport& support = *adapter;
  unsigned char allowed = 0;
  NUVUnicodeString reason;
  NUVString id("kept");
  EXPECT_EQ(support.IsAllowed(allowed, reason), E_NOTIMPL);
  EXPECT_EQ(support.GetPlayCustoComponentID(id), E_NOTIMPL);
  EXPECT_EQ(id, "kept");
  NUVString player;
  EXPECT_EQ(support.GetPlayer(player), S_OK);
  EXPECT_EQ(player, "MaxiPlayer");

  // A non-null start value shows that a failing GetObject writes null. The pointer is merely
  // compared, never followed.
  NUVBaseUnknown* got = reinterpret_cast<NUVBaseUnknown*>(1);
  EXPECT_EQ(support.GetObject(&got), E_FAIL);
  EXPECT_EQ(got, nullptr);
  EXPECT_EQ(support.GetObject(nullptr), E_FAIL);

  // The test holds its own reference throughout, so each expected count is 1 plus what the adapter
  // and the last GetObject caller hold.
  auto* object = new NUVPathElement;
  EXPECT_EQ(support.SetObject(object), S_OK);
  EXPECT_EQ(object->GetReferenceCount(), 2u);
  EXPECT_EQ(support.GetObject(&got), S_OK);
  EXPECT_EQ(got, object);
  EXPECT_EQ(object->GetReferenceCount(), 3u) << "the caller receives a reference";
  // Gives back the reference received from GetObject; without it the next count would be 3.
  got->Release();
  support.SetObject(object);
  EXPECT_EQ(object->GetReferenceCount(), 2u) << "setting the same object again keeps one";
  support.SetObject(nullptr);
  EXPECT_EQ(object->GetReferenceCount(), 1u);
  // Set once more so that the adapter still holds the object when it is released. The count then
  // falls from 2 to 1, and the final Release ends the object.
  support.SetObject(object);
  adapter->Release();  // the play support's end gives its reference back
  EXPECT_EQ(object->GetReferenceCount(), 1u);
  object->Release();
}

TEST(AdapterTest, InterfacesAndAdaptersDescribeThemselves) {
  const struct {
    NUVMetaClass* meta;
    const char* name;
    ENUMTypeOfClass kind;
    // Name of a type the class must count as a kind of: the interface for an adapter, and
    // NUVBaseUnknown for the interfaces and the path element.
    const char* kindOf;
  } data[] = {
      {NUVIMavletPlayerCusto::MetaObject(), "NUVIMavletPlayerCusto", TypeOfClass_Interface,
       "NUVBaseUnknown"},
      {NUVIMavletPlaySupport::MetaObject(), "NUVIMavletPlaySupport", TypeOfClass_Interface,
       "NUVBaseUnknown"},
      {NUVAdapterIMavletPlayerCusto::MetaObject(), "NUVAdapterIMavletPlayerCusto",
       TypeOfClass_Implementation, "NUVIMavletPlayerCusto"},
      {NUVAdapterIMavletPlaySupport::MetaObject(), "NUVAdapterIMavletPlaySupport",
       TypeOfClass_Implementation, "NUVIMavletPlaySupport"},
      {NUVPathElement::MetaObject(), "NUVPathElement", TypeOfClass_Implementation,
       "NUVBaseUnknown"},
  };
  for (const auto& c : data) {
    // The lines below dereference the pointer, so a null one has to end the test here.
    ASSERT_NE(c.meta, nullptr) << c.name;
    EXPECT_STREQ(c.meta->GetClassName(), c.name);
    EXPECT_EQ(c.meta->GetTypeOfClass(), c.kind) << c.name;
    EXPECT_TRUE(c.meta->IsAKindOf(c.kindOf)) << c.name;
  }

  Owned<NUVAdapterIMavletPlaySupport> support;
  // Built from a base pointer, the _var asks the object for the interface and holds a reference of
  // its own. For an interface the object does not implement it stays empty.
  NUVIMavletPlaySupport_var bySupport(static_cast<NUVBaseUnknown*>(support.object));
  EXPECT_EQ(bySupport.Get(), support.object);
  NUVIMavletPlayerCusto_var notACusto(static_cast<NUVBaseUnknown*>(support.object));
  EXPECT_FALSE(notACusto);
  bySupport.Reset();
  // notACusto is still in scope here, so a count of 1 also shows that the failed conversion kept
  // no reference.
  EXPECT_EQ(support.object->GetReferenceCount(), 1u);
}

TEST(AdapterTest, PathElementHoldsItsObjectsInOrder) {
  auto* path = new NUVPathElement;
  auto* root = new NUVPathElement;
  auto* leaf = new NUVPathElement;
  path->AddChild(root);
  // A null child is ignored and takes no place: leaf gets index 1, the size is 2 and index 2 is
  // already out of range.
  path->AddChild(nullptr);
  path->AddChild(leaf);
  EXPECT_EQ(path->GetSize(), 2);
  EXPECT_EQ(path->GetItem(0), root);
  EXPECT_EQ(path->GetLeaf(), leaf);
  EXPECT_EQ(path->GetItem(2), nullptr);
  EXPECT_EQ(path->GetItem(-1), nullptr);
  // One reference is the test's and one the path's. GetLeaf has already been called at this point,
  // so it hands out the pointer without adding a reference.
  EXPECT_EQ(leaf->GetReferenceCount(), 2u);
  // Ending the path gives back its references to the children, which leaves the test's own ones to
  // release.
  path->Release();
  EXPECT_EQ(leaf->GetReferenceCount(), 1u);
  root->Release();
  leaf->Release();
}

}  // namespace

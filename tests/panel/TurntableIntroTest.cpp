/*
 * Tests how NUVRbaTurntableWidget is described to the toolkit: its dictionary entry, its published
 * properties and events, and the accessors and factories behind them. The fixture fetches the
 * class description anew for each test, and the tests call the function pointers found in it on
 * real widgets, so a property wired to the wrong method shows up as a wrong value. Changes are
 * watched through a toolkit observer and failed checks through a recorder. The event tests also
 * follow the widget's lifetime, since both operations end it and the actual end comes with Idle().
 */
#include <memory>

#include "HostPlatform/runtime/NUVDictionary.h"
#include "HostPlatform/toolkit/NUVSYPMetaClassBuilderImpl.h"
#include "HostPlatform/toolkit/NUVSypClassDescription.h"
#include "NUVBoxingOfdouble.h"
#include "NUVRbaTurntableWidget.h"
#include "NUVRbaTurntableWidgetSYPIntro.h"
#include "NUVSYPEventArgs.h"
#include "NUVSYPEventHandler.h"
#include "PanelFixture.h"

namespace {

// The description is a borrowed pointer: the fixture fetches it but does not release it. Each
// SetUp drops the known descriptions before asking for this one, so no test works with a pointer
// obtained before that call.
class TurntableIntroTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    NUVToolkitAccess::ForgetClassDescriptions();
    description_ = NUVSypClassDescription::For("NUVRbaTurntableWidget");
    // A fatal failure in SetUp keeps the test body from running, which is why Description() and
    // Property() can use the pointer without a check of their own.
    ASSERT_NE(description_, nullptr);
  }
  const NUVSypClassDescription& Description() const { return *description_; }
  // The name must be one the description holds. The expectation is not fatal: it reports the name,
  // and the reference is formed right after it.
  const NUVSypClassDescription::Property& Property(const char* name) const {
    const auto* p = description_->FindProperty(name);
    EXPECT_NE(p, nullptr) << name;
    return *p;
  }

 private:
  const NUVSypClassDescription* description_ = nullptr;
};

// Compares the factory's address first and then calls that same function directly, so the builder
// checked below is the one the dictionary entry leads to.
TEST_F(TurntableIntroTest, TheDictionaryEntryMakesTheBuilderOfTheWidgetsDescription) {
  const auto entry = NUVDictionary::FindByName("NUVRbaTurntableWidgetSYPMetaClassBuilder");
  ASSERT_TRUE(entry);
  EXPECT_EQ(entry->kind, NUVDictionaryEntry::Kind::Builder);
  EXPECT_EQ(entry->builderFactory, &fctCreateNUVRbaTurntableWidgetSYPMetaClassBuilder);

  // The factory hands over a plain pointer that the caller owns.
  std::unique_ptr<NUVSYPMetaClassBuilder> builder(
      fctCreateNUVRbaTurntableWidgetSYPMetaClassBuilder());
  ASSERT_NE(builder, nullptr);
  EXPECT_STREQ(builder->className, "NUVRbaTurntableWidget");
  EXPECT_STREQ(builder->description, "");
  EXPECT_STREQ(builder->category, "");
}

// The properties come as one list and are split here by isInt. The order is therefore checked
// within the doubles and within the ints, but not between the two kinds.
TEST_F(TurntableIntroTest, PublishesThePropertiesAndEventsInTheirOrder) {
  std::vector<std::string> doubles, ints, events;
  for (const auto& p : Description().properties) {
    (p.isInt ? ints : doubles).push_back(p.name);
    EXPECT_EQ(p.readOnly, 0) << p.name;
    EXPECT_EQ(p.published, 1) << p.name;
    EXPECT_EQ(p.description, "") << p.name;
    EXPECT_EQ(p.unit, "") << p.name;
  }
  for (const auto& e : Description().events) {
    events.push_back(e.name);
    // Compares the meta object itself, not its name: it has to be the same object that
    // NUVSYPEventArgs returns.
    EXPECT_EQ(e.argumentClass, NUVSYPEventArgs::MetaObject());
  }
  EXPECT_EQ(doubles, (std::vector<std::string>{"Angle", "Duration", "MinAngle", "MaxAngle",
                                               "MinDuration", "MaxDuration"}));
  EXPECT_EQ(ints, (std::vector<std::string>{"Clockwise", "CounterClockwise", "OrbitalMode",
                                            "TurntableMode"}));
  EXPECT_EQ(events, (std::vector<std::string>{"ValidateTurnTable", "CancelTurnTable"}));
  EXPECT_EQ(Description().baseClassName, "NUVVidCtl");
}

// The four limits are published as ordinary writable properties, but each getter is expected to
// return the fixed value given here whatever was set.
const struct ConstantCase {
  const char* name;
  double value;
} constants[] = {{"MinAngle", 1}, {"MaxAngle", 360}, {"MinDuration", 1}, {"MaxDuration", 60}};

class TurntableConstantTest : public TurntableIntroTest,
                              public ::testing::WithParamInterface<ConstantCase> {};

TEST_P(TurntableConstantTest, AcceptsAnyValueAndKeepsNothing) {
  Held<NUVRbaTurntableWidget> w(new NUVRbaTurntableWidget);
  const auto& p = Property(GetParam().name);
  // Tries a boxed number outside the limits and then an empty variable. Neither may alter what the
  // getter returns.
  p.doubleSetter(w.Get(), NUVBoxingOfdouble::Box(-5));
  p.doubleSetter(w.Get(), NUVBaseUnknown_var());
  double value = 0;
  ASSERT_EQ(NUVBoxingOfdouble::Unbox(p.doubleGetter(w.Get()), value), 0);
  EXPECT_EQ(value, GetParam().value);
  // Angle and Duration must still hold their defaults, which shows that setting a limit does not
  // write to the value it limits.
  EXPECT_EQ(w->GetAngle(), 360);
  EXPECT_EQ(w->GetDuration(), 60);
}

INSTANTIATE_TEST_SUITE_P(Cases, TurntableConstantTest, ::testing::ValuesIn(constants),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(TurntableIntroTest, DoubleAccessorsBoxAndSetOnlyWhatUnboxes) {
  Held<NUVRbaTurntableWidget> w(new NUVRbaTurntableWidget);
  std::vector<std::string> changes;
  // The third callback receives the name of the changed property; the others are not needed. It
  // refers to the local vector, so the observer is removed at the end of the test, while the
  // vector still exists.
  const int observer = NUVToolkitAccess::AddObserver(
      {nullptr, nullptr, [&](NUVVidWidget*, const std::string& p) { changes.push_back(p); },
       nullptr});
  for (const char* name : {"Angle", "Duration"}) {
    const auto& p = Property(name);
    NUVBaseUnknown_var notADouble;
    // An object of another class covers a failed unboxing, and the empty variable after it covers
    // a missing object. Both must leave the property alone.
    notADouble.Attach(new NUVSYPEventArgs);
    p.doubleSetter(w.Get(), notADouble);
    p.doubleSetter(w.Get(), NUVBaseUnknown_var());
    // Counts what earlier rounds left behind: nothing has been announced when Angle is tried, and
    // Angle's own change to 42 is already there when Duration is tried.
    EXPECT_EQ(changes.size(), name[0] == 'A' ? 0u : 1u) << name;
    p.doubleSetter(w.Get(), NUVBoxingOfdouble::Box(42));
    double value = 0;
    ASSERT_EQ(NUVBoxingOfdouble::Unbox(p.doubleGetter(w.Get()), value), 0);
    EXPECT_EQ(value, 42) << name;
  }
  // 42 differs from both defaults, 360 and 60, so each property is announced once, by its valid
  // set.
  EXPECT_EQ(changes, (std::vector<std::string>{"Angle", "Duration"}));
  NUVToolkitAccess::RemoveObserver(observer);
}

// Each value is written under one name and read under its opposite. Clockwise 2 gives
// CounterClockwise 1 because 1 alone counts as clockwise, and TurntableMode 5 gives OrbitalMode 1
// in the same way.
TEST_F(TurntableIntroTest, IntAccessorsAreTheWidgets) {
  Held<NUVRbaTurntableWidget> w(new NUVRbaTurntableWidget);
  Property("Clockwise").intSetter(w.Get(), 2);
  EXPECT_EQ(Property("CounterClockwise").intGetter(w.Get()), 1);
  Property("CounterClockwise").intSetter(w.Get(), 1);
  EXPECT_EQ(Property("Clockwise").intGetter(w.Get()), 0);
  Property("TurntableMode").intSetter(w.Get(), 5);
  EXPECT_EQ(Property("OrbitalMode").intGetter(w.Get()), 1);
  Property("OrbitalMode").intSetter(w.Get(), 1);
  EXPECT_EQ(Property("TurntableMode").intGetter(w.Get()), 0);
}

TEST_F(TurntableIntroTest, TheWidgetFactoryMakesADefaultWidget) {
  Held<NUVBaseUnknown> made(NUVToolkitAccess::CreateInstance("NUVRbaTurntableWidget"));
  auto* w = dynamic_cast<NUVRbaTurntableWidget*>(made.Get());
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->GetAngle(), 360);
  EXPECT_EQ(w->GetDuration(), 60);
  // The creation reference passes to the holder, so the factory must not keep one of its own.
  EXPECT_EQ(w->GetReferenceCount(), 1u);
}

TEST_F(TurntableIntroTest, TheHandlerFactoriesCheckTheirObject) {
  nuvtest::SetCheckEcho(false);
  nuvtest::CheckRecorder checks;
  // NUVVidCtl is the base class of the turntable widget, so this object is valid but not of the
  // class the factories need.
  Held<NUVVidCtl> notAWidget(new NUVVidCtl);
  for (const auto& e : Description().events) {
    EXPECT_EQ(e.factory(nullptr), nullptr) << e.name;
    EXPECT_EQ(e.factory(notAWidget.Get()), nullptr) << e.name;
  }
  // Switched back on before the first fatal assertion, so that a failure below cannot leave the
  // echo off for later tests.
  nuvtest::SetCheckEcho(true);
  ASSERT_EQ(checks.Reports().size(), 4u);
  for (std::size_t i = 0; i < 4; ++i) {
    const NUVCheckReport& r = checks.Reports()[i];
    EXPECT_EQ(r.reporter, "Check_Pointer_Failed__");
    // Each event first gets null and then the wrong object, so two events give four reports. Even
    // ones name the argument, odd ones the pointer that results from the conversion.
    EXPECT_EQ(r.expression, i % 2 == 0 ? "i_pObj" : "pObj");
    EXPECT_EQ(r.source, "NUVRbaTurntableWidgetSYPIntro");
    EXPECT_FALSE(r.comment.has_value());
  }
}

TEST_F(TurntableIntroTest, EachHandlerCallsItsOperationAndOutlivesItsWidgetQuietly) {
  nuvtest::CheckRecorder checks;
  for (const auto& e : Description().events) {
    // Not put in a holder: the delivered operation gives up the creation reference, and a holder
    // would release it a second time. The weak reference is what tells whether the widget still
    // exists.
    auto* w = new NUVRbaTurntableWidget;
    NUVBaseUnknown_WR weak(w);
    NUVSYPEventHandler* handler = e.factory(w);
    ASSERT_NE(handler, nullptr);
    EXPECT_EQ(handler->GetArgumentClass(), NUVSYPEventArgs::MetaObject());
    EXPECT_EQ(handler->IsTargetGone(), 0);
    EXPECT_EQ(w->GetReferenceCount(), 1u);  // held weakly
    NUVBaseUnknown_var args;
    args.Attach(new NUVSYPEventArgs(NUVUnicodeString(e.name.c_str())));
    handler->Deliver(nullptr, args);  // both operations end the widget
    Idle();
    EXPECT_TRUE(weak.IsNull()) << e.name;
    EXPECT_NE(handler->IsTargetGone(), 0);
    // With the target gone, a delivery must do nothing and report no failed check, which the last
    // expectation of the test confirms.
    handler->Deliver(nullptr, args);
    // The factory returns the handler with a reference that belongs to the caller.
    handler->Release();
  }
  EXPECT_TRUE(checks.Reports().empty());
}

}  // namespace

/*
 * Tests the turntable widget itself: how it stores and announces its values, finds its style and
 * labels, and hands the result to the player customisation. Angle and Duration are announced to
 * observers when they really change, while the sense and mode values are stored silently, each
 * pair sharing one stored integer. Validate passes the values on and then ends the widget, Cancel
 * just ends it, and the widget is gone after the next Idle(). Tests that end the widget therefore
 * keep a plain pointer and a weak reference, whereas the others use a holder.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "NUVISYPIntrospectable.h"
#include "NUVMetaClass.h"
#include "NUVRbaTurntablePlayerCusto.h"
#include "NUVRbaTurntableWidget.h"
#include "NUVSYPEventArgs.h"
#include "PanelFixture.h"

namespace {

// The map is a copy of the controls at the time of the call, so a test that changes the style has
// to call it again. Looking up an absent name with [] adds a default entry instead of failing.
std::map<std::string, NUVToolkitControlInfo> ByName(NUVVidWidget* widget) {
  std::map<std::string, NUVToolkitControlInfo> controls;
  for (const auto& c : NUVToolkitAccess::Controls(widget)) controls[c.name] = c;
  return controls;
}

// Collects the names of announced properties in the order they arrive. The callback ignores which
// widget sent them, so a test that counts changes should work with one widget at a time.
class TurntableWidgetTest : public PanelTest {
 protected:
  void SetUp() override {
    PanelTest::SetUp();
    observer_ = NUVToolkitAccess::AddObserver(
        {nullptr, nullptr,
         [this](NUVVidWidget*, const std::string& property) { changes.push_back(property); },
         nullptr});
  }
  void TearDown() override {
    // The callback holds a pointer to this fixture, so it is removed first, before the base class
    // takes down what it set up.
    NUVToolkitAccess::RemoveObserver(observer_);
    PanelTest::TearDown();
  }
  std::vector<std::string> changes;

 private:
  int observer_ = 0;
};

TEST_F(TurntableWidgetTest, ADefaultWidgetHoldsTheDefaultsAndIsStyled) {
  Held<NUVRbaTurntableWidget> w(new NUVRbaTurntableWidget);
  EXPECT_EQ(w->GetAngle(), 360.0);
  EXPECT_EQ(w->GetDuration(), 60.0);
  EXPECT_EQ(w->GetClockwise(), 1);
  EXPECT_EQ(w->GetCounterClockwise(), 0);
  EXPECT_EQ(w->GetTurntableMode(), 0);
  EXPECT_EQ(w->GetOrbitalMode(), 1);
  EXPECT_EQ(w->playerCusto, nullptr);
  EXPECT_STREQ(w->IsA(), "NUVRbaTurntableWidget");
  EXPECT_TRUE(w->IsAKindOf("NUVVidCtl"));
  NUVMetaClass* meta = NUVRbaTurntableWidget::MetaObject();
  // The static and the virtual accessor must give the same object, which also ties the checks
  // below to the class of this instance.
  EXPECT_EQ(meta, w->GetMetaObject());
  EXPECT_EQ(meta->GetTypeOfClass(), TypeOfClass_Implementation);
  EXPECT_EQ(meta->GetParent(), NUVVidCtl::MetaObject());
  EXPECT_STREQ(meta->GetFrameworkName(), "RenderingBase");
  EXPECT_STREQ(meta->GetTypeName(), "NUVNull");
  EXPECT_EQ(meta->GetObjectSize(), sizeof(NUVRbaTurntableWidget));
  EXPECT_FALSE(NUVToolkitAccess::Controls(w.Get()).empty());
}

TEST_F(TurntableWidgetTest, AWidgetWithValuesHoldsThem) {
  // All four arguments differ from the defaults, so a value that was dropped or exchanged would be
  // seen. The sense is passed as a bool and read back as 0 or 1.
  Held<NUVRbaTurntableWidget> w(new NUVRbaTurntableWidget(90, 12.5, false, 1));
  EXPECT_EQ(w->GetAngle(), 90.0);
  EXPECT_EQ(w->GetDuration(), 12.5);
  EXPECT_EQ(w->GetClockwise(), 0);
  EXPECT_EQ(w->GetCounterClockwise(), 1);
  EXPECT_EQ(w->GetTurntableMode(), 1);
  EXPECT_EQ(w->GetOrbitalMode(), 0);
}

// Each row starts from a default widget, with Clockwise 1 and TurntableMode 0, and makes one call.
// The direct setters keep the number as given, so Clockwise 2 stays 2. The opposite setters store
// 0 for exactly 1 and 1 for anything else, so CounterClockwise 2 stores Clockwise 1.
const struct IntPropertyCase {
  const char* name;
  void (NUVRbaTurntableWidget::*setter)(int);
  int value;
  int clockwise;      // the Clockwise value afterwards
  int turntableMode;  // the TurntableMode value afterwards
} intCases[] = {
    {"ClockwiseTwoIsKept", &NUVRbaTurntableWidget::SetClockwise, 2, 2, 0},
    {"ClockwiseZero", &NUVRbaTurntableWidget::SetClockwise, 0, 0, 0},
    {"CounterClockwiseOne", &NUVRbaTurntableWidget::SetCounterClockwise, 1, 0, 0},
    {"CounterClockwiseZero", &NUVRbaTurntableWidget::SetCounterClockwise, 0, 1, 0},
    {"CounterClockwiseTwo", &NUVRbaTurntableWidget::SetCounterClockwise, 2, 1, 0},
    {"TurntableModeFive", &NUVRbaTurntableWidget::SetTurntableMode, 5, 1, 5},
    {"OrbitalModeOne", &NUVRbaTurntableWidget::SetOrbitalMode, 1, 1, 0},
    {"OrbitalModeZero", &NUVRbaTurntableWidget::SetOrbitalMode, 0, 1, 1},
    {"OrbitalModeFive", &NUVRbaTurntableWidget::SetOrbitalMode, 5, 1, 1},
};

class IntPropertyTest : public TurntableWidgetTest,
                        public ::testing::WithParamInterface<IntPropertyCase> {};

TEST_P(IntPropertyTest, StoresAsTheWidgetDefinesAndAnnouncesNothing) {
  const IntPropertyCase& c = GetParam();
  Held<NUVRbaTurntableWidget> w(new NUVRbaTurntableWidget);
  (w.Get()->*c.setter)(c.value);
  EXPECT_EQ(w->clockwiseValue, c.clockwise);
  EXPECT_EQ(w->turntableModeValue, c.turntableMode);
  // The opposite is worked out from the stored value when read: with Clockwise 2 or 0,
  // CounterClockwise is 1, because 2 is not clockwise either.
  EXPECT_EQ(w->GetCounterClockwise(), c.clockwise != 1 ? 1 : 0);
  EXPECT_EQ(w->GetOrbitalMode(), c.turntableMode != 1 ? 1 : 0);
  EXPECT_TRUE(changes.empty());
}

INSTANTIATE_TEST_SUITE_P(Cases, IntPropertyTest, ::testing::ValuesIn(intCases),
                         [](const auto& info) { return std::string(info.param.name); });

// The two values are set one after the other on a widget that starts at 360 and 60. Setting 90
// twice announces once, as the second call changes nothing, and setting 360 announces nothing at
// all. NaN never equals itself, so both of its calls count as changes.
const struct DoublePropertyCase {
  const char* name;
  bool duration;  // else Angle
  double first;
  double second;
  int announcements;
} doubleCases[] = {
    {"AngleUnchanged", false, 360, 360, 0},
    {"AngleChanged", false, 90, 90, 1},
    {"AngleChangedTwice", false, 90, 45, 2},
    {"AngleNaNAlwaysAnnounces", false, NAN, NAN, 2},
    {"DurationUnchanged", true, 60, 60, 0},
    {"DurationChanged", true, 0.5, 0.5, 1},
    {"DurationOutOfLimitsIsKept", true, 1000, 1000, 1},
};

class DoublePropertyTest : public TurntableWidgetTest,
                           public ::testing::WithParamInterface<DoublePropertyCase> {};

TEST_P(DoublePropertyTest, StoresAndAnnouncesOnlyARealChange) {
  const DoublePropertyCase& c = GetParam();
  Held<NUVRbaTurntableWidget> w(new NUVRbaTurntableWidget);
  auto set = [&](double v) { c.duration ? w->SetDuration(v) : w->SetAngle(v); };
  set(c.first);
  set(c.second);
  const double stored = c.duration ? w->GetDuration() : w->GetAngle();
  // NaN needs its own test, because an equality expectation fails even when NaN was stored.
  if (std::isnan(c.second))
    EXPECT_TRUE(std::isnan(stored));
  else
    EXPECT_EQ(stored, c.second);
  // Builds the expected list as that many copies of the one name; a count of 0 gives an empty
  // list.
  EXPECT_EQ(changes, std::vector<std::string>(c.announcements, c.duration ? "Duration" : "Angle"));
  // The bound controls follow the announcements.
  if (!std::isnan(c.second)) {
    // NaN is left out since it could not compare equal. In the row with 1000, the bound controls
    // are expected to hold 1000 too, although the slider's maximum is 60: a value coming from the
    // widget is not cut.
    for (const auto& control :
         NUVToolkitAccess::BoundControls(w.Get(), c.duration ? "Duration" : "Angle"))
      EXPECT_EQ(control.value, c.second) << control.name;
  }
}

INSTANTIATE_TEST_SUITE_P(Cases, DoublePropertyTest, ::testing::ValuesIn(doubleCases),
                         [](const auto& info) { return std::string(info.param.name); });

// A widget that offers no introspection, or an implementation that is not the toolkit's
// adapter.
class FakeIntrospectable : public NUVISYPIntrospectable {
 public:
  explicit FakeIntrospectable(bool ofTheInterface) : ofTheInterface_(ofTheInterface) {}
  // The claimed class is chosen per object: a class of its own below the interface's, or plain
  // NUVBaseUnknown. The C++ type is the same in both cases, so the two differ just in what the
  // meta object says.
  NUVMetaClass* GetMetaObject() const override {
    static NUVMetaClass* meta = fct_RetrieveMetaObject(
        "FakeIntrospectable", TypeOfClass_Implementation, NUVISYPIntrospectable::MetaObject(),
        "NUVNull", "Tests", sizeof(FakeIntrospectable));
    return ofTheInterface_ ? meta : NUVBaseUnknown::MetaObject();
  }
  const char* GetSypClassName() override { return ""; }
  // The property and event calls fail without doing anything; the tests look at the widget's
  // stored value and at the reported checks instead.
  HRESULT GetDoubleProperty(const char*, double&) override { return E_FAIL; }
  HRESULT SetDoubleProperty(const char*, double) override { return E_FAIL; }
  HRESULT GetIntProperty(const char*, int&) override { return E_FAIL; }
  HRESULT SetIntProperty(const char*, int) override { return E_FAIL; }
  HRESULT RaiseEvent(const char*, NUVBaseUnknown*) override { return E_FAIL; }

 private:
  bool ofTheInterface_;
};

// Swaps the introspection a widget offers while the rest stays the real one. During the base
// constructor the override is not yet in effect, so the replacement counts from the first call
// made after construction.
class OddlyIntrospectedWidget : public NUVRbaTurntableWidget {
 public:
  // kind 0: no interface; 1: an implementation of the interface's class that is not the
  // adapter; 2: one whose class is not even the interface's.
  explicit OddlyIntrospectedWidget(int kind)
      : fake_(kind == 0 ? nullptr : new FakeIntrospectable(kind == 1)) {}
  ~OddlyIntrospectedWidget() override {
    if (fake_) fake_->Release();
  }

 protected:
  // Returns the pointer without adding a reference. For kind 0 the result is null, meaning that
  // the interface is not offered, and other interfaces go to the real widget.
  NUVBaseUnknown* FindInterface(const IID& iid) override {
    if (iid == IID_NUVISYPIntrospectable) return fake_;
    return NUVRbaTurntableWidget::FindInterface(iid);
  }

 private:
  FakeIntrospectable* fake_;
};

TEST_F(TurntableWidgetTest, WithoutIntrospectionAChangeIsStoredSilently) {
  nuvtest::CheckRecorder checks;
  Held<OddlyIntrospectedWidget> w(new OddlyIntrospectedWidget(0));
  w->SetAngle(12);
  w->SetDuration(3);
  EXPECT_EQ(w->GetAngle(), 12);
  EXPECT_EQ(w->GetDuration(), 3);
  EXPECT_TRUE(changes.empty());
  // Having no introspection is an accepted state, unlike having a wrong one: nothing is announced
  // and no check fails.
  EXPECT_TRUE(checks.Reports().empty());
}

TEST_F(TurntableWidgetTest, AnImplementationThatIsNotTheAdapterIsReported) {
  for (int kind : {1, 2}) {
    nuvtest::SetCheckEcho(false);
    // A new recorder for each kind, so that the first report is the one from this round.
    nuvtest::CheckRecorder checks;
    Held<OddlyIntrospectedWidget> w(new OddlyIntrospectedWidget(kind));
    w->SetAngle(12);
    // Restored before the fatal assertion, which could otherwise leave the test with the echo
    // still off.
    nuvtest::SetCheckEcho(true);
    // The value is kept even though it could not be announced.
    EXPECT_EQ(w->GetAngle(), 12);
    EXPECT_TRUE(changes.empty());
    ASSERT_EQ(checks.Reports().size(), 1u) << kind;
    const NUVCheckReport& r = checks.Reports()[0];
    EXPECT_EQ(r.reporter, "CheckFailure__");
    EXPECT_EQ(r.expression, "Bad Introspectable implementation!");
    EXPECT_EQ(r.source, "NUVRbaTurntableWidget");
    // Any positive number will do, so moving code in the widget's source does not break the test.
    EXPECT_GT(r.line, 0);
    EXPECT_FALSE(r.comment.has_value());
  }
}

// The widget's own name takes index 0 and whatever lies below it, as -1 shows. Index 1 is then
// answered with the toolkit's catalogue, and null at 2 marks the end of the list.
TEST_F(TurntableWidgetTest, PutsItsOwnCatalogueBeforeTheToolkits) {
  Held<NUVRbaTurntableWidget> w(new NUVRbaTurntableWidget);
  EXPECT_STREQ(w->GetResourceFilename(0), "NUVRbaTurntableWidget");
  EXPECT_STREQ(w->GetResourceFilename(-1), "NUVRbaTurntableWidget");
  EXPECT_STREQ(w->GetResourceFilename(1), "NUVVidWidget");
  EXPECT_EQ(w->GetResourceFilename(2), nullptr);
}

TEST_F(TurntableWidgetTest, TheRealStyleIsLoadedBoundAndItsRotationModeShown) {
  // The values differ from the defaults, so what the controls show must have come from this widget
  // and not from numbers written in the style.
  Held<NUVRbaTurntableWidget> w(new NUVRbaTurntableWidget(90, 12, false, 1));
  auto c = ByName(w.Get());
  EXPECT_EQ(c["AngleSpinBox"].value, 90);
  EXPECT_EQ(c["AngleSlider"].minimum, 1);
  EXPECT_EQ(c["AngleSlider"].maximum, 360);
  EXPECT_EQ(c["DurationSpinBox"].value, 12);
  EXPECT_EQ(c["DurationSlider"].minimum, 1);
  EXPECT_EQ(c["DurationSlider"].maximum, 60);
  EXPECT_EQ(c["ClockwiseRadio"].value, 0);
  EXPECT_EQ(c["CounterClockwiseRadio"].value, 1);
  EXPECT_EQ(c["TurntableModeRadio"].value, 1);
  EXPECT_EQ(c["OrbitalModeRadio"].value, 0);
  // Hidden in the style, shown by the widget once the style is built.
  EXPECT_TRUE(c["RotationMode"].visible);
  EXPECT_TRUE(c["OrbitalModeRadio"].shown);
  EXPECT_EQ(c["ValidateButton"].event, "ValidateTurnTable");
  EXPECT_EQ(c["CancelButton"].event, "CancelTurnTable");
  EXPECT_EQ(c["ValidateButton"].label, "Validate");
  EXPECT_EQ(c["CancelButton"].label, "Cancel");
  EXPECT_EQ(c["RotationMode"].label, "Rotation mode");
  // The sense radio buttons exclude each other.
  ASSERT_TRUE(NUVToolkitAccess::SetProperty(w.Get(), "Clockwise", 1).ok);
  EXPECT_EQ(w->clockwiseValue, 1);
  ASSERT_TRUE(NUVToolkitAccess::SetProperty(w.Get(), "CounterClockwise", 1).ok);
  EXPECT_EQ(w->clockwiseValue, 0);
  ASSERT_TRUE(NUVToolkitAccess::SetProperty(w.Get(), "OrbitalMode", 1).ok);
  EXPECT_EQ(w->turntableModeValue, 0);
  // The controls keep to the published limits; the widget itself does not.
  EXPECT_EQ(NUVToolkitAccess::SetProperty(w.Get(), "Angle", 400).value.number, 360);
  // The widget receives the 360 that the control made of 400. Calling SetAngle(400) directly would
  // keep 400, as the validation test shows.
  EXPECT_EQ(w->GetAngle(), 360);
}

TEST_F(TurntableWidgetTest, TheCataloguesInTheUsersLanguageGiveTheLabels) {
  // Chosen before the widget exists, so that its labels are looked up with French already in
  // force.
  NUVMsgCatalogHost::SetLanguage("fr");
  Held<NUVRbaTurntableWidget> w(new NUVRbaTurntableWidget);
  auto c = ByName(w.Get());
  EXPECT_EQ(c["ValidateButton"].label, "Valider");
  EXPECT_EQ(c["CancelButton"].label, "Annuler");
}

// Gives each test a directory of its own, named after the test, to write style files into; it is
// removed with its contents afterwards.
class TurntableStyleVariantTest : public TurntableWidgetTest {
 protected:
  void SetUp() override {
    TurntableWidgetTest::SetUp();
    dir_ = ::testing::TempDir() + "/nuv-turntable-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    TurntableWidgetTest::TearDown();
  }
  std::string dir_;
};

TEST_F(TurntableStyleVariantTest, ARotationModeThatIsNotAGroupBoxOrIsMissingStaysAsTheStyleSaysIt) {
  // The stream is a temporary that closes at the end of this statement, so the file is complete
  // before the style is loaded. One template has the right name on the wrong kind of control, the
  // other has a group box under another name.
  std::ofstream(dir_ + "/variant.sypstyle")
      << "<SypStyle>\n"
         "<Template name=\"LabelNamedRotationMode\">"
         "<Label name=\"RotationMode\" label=\"x\" visible=\"false\"/></Template>\n"
         "<Template name=\"NoRotationMode\"><GroupBox name=\"Other\" visible=\"false\"/>"
         "</Template>\n"
         "</SypStyle>\n";
  Held<NUVRbaTurntableWidget> w(new NUVRbaTurntableWidget);
  // The same widget takes both styles in turn, so the second one also checks a style change after
  // the first. In both, the hidden control has to remain hidden.
  ASSERT_EQ(w->SetCustomStyle("variant.sypstyle", "LabelNamedRotationMode", dir_.c_str()), S_OK);
  EXPECT_FALSE(ByName(w.Get())["RotationMode"].visible);
  ASSERT_EQ(w->SetCustomStyle("variant.sypstyle", "NoRotationMode", dir_.c_str()), S_OK);
  EXPECT_FALSE(ByName(w.Get())["Other"].visible);
}

// The angle gets its sign from the sense: 90 with Clockwise 2 becomes -90, because 1 alone is
// clockwise. 400 and 0.5 lie outside the published limits of 360 and 1 and still arrive unchanged.
// The expected numbers are floats, so 0.1 is compared at float precision.
TEST_F(TurntableWidgetTest, ValidatePassesTheValuesUnclampedAndEndsTheWidget) {
  const struct {
    double angle, duration;
    int clockwise, mode;
    float signedAngle, seconds;
  } cases[] = {
      {400, 0.5, 1, 0, 400.f, 0.5f},
      {90, 12, 2, 1, -90.f, 12.f},  // Clockwise 2 is not clockwise
      {0.1, 59.9, 0, 7, -0.1f, 59.9f},
  };
  for (const auto& c : cases) {
    // Declared before the widget and held until the end of the round, because the widget has a
    // plain pointer to it and its destructor, which runs in Idle(), still uses it.
    Held<NUVRbaTurntablePlayerCusto> custo(new NUVRbaTurntablePlayerCusto);
    auto* w = new NUVRbaTurntableWidget;
    w->SetAngle(c.angle);
    w->SetDuration(c.duration);
    w->SetClockwise(c.clockwise);
    w->SetTurntableMode(c.mode);
    w->playerCusto = custo.Get();
    NUVBaseUnknown_WR weak(w);
    w->OnValidateTurnTable(nullptr, nullptr);
    // Read before Idle(): the values are handed over during the call itself, while the widget is
    // still alive.
    EXPECT_EQ(Animator().signedAngle, c.signedAngle);
    EXPECT_EQ(Animator().duration, c.seconds);
    EXPECT_EQ(Animator().ambienceLinked, c.mode);
    EXPECT_FALSE(weak.IsNull());
    Idle();  // the creation reference ends with the widget
    EXPECT_TRUE(weak.IsNull());
  }
}

TEST_F(TurntableWidgetTest, ValidateWithoutPlayerCustoAndCancelOnlyEndTheWidget) {
  // A marker that neither path may overwrite. Had the widget's values been passed on, 45 would
  // stand here instead.
  Animator().signedAngle = 123;
  for (bool validate : {true, false}) {
    auto* w = new NUVRbaTurntableWidget(45, 5, true, 0);
    NUVBaseUnknown_WR weak(w);
    if (validate)
      w->OnValidateTurnTable(nullptr, nullptr);
    else
      w->OnCancelTurnTable(nullptr, nullptr);
    Idle();
    EXPECT_TRUE(weak.IsNull());
    EXPECT_EQ(Animator().signedAngle, 123);
  }
}

TEST_F(TurntableWidgetTest, TheButtonsOfTheStyleRaiseTheWidgetsEvents) {
  Held<NUVRbaTurntablePlayerCusto> custo(new NUVRbaTurntablePlayerCusto);
  auto* w = new NUVRbaTurntableWidget(30, 4, true, 1);
  w->playerCusto = custo.Get();
  NUVBaseUnknown_WR weak(w);
  ASSERT_TRUE(NUVToolkitAccess::SetProperty(w, "Duration", 80).ok);  // the control keeps to 60
  // Goes through the event the style's button is bound to and not through the method. The angle
  // stays positive because the widget was made clockwise, and the duration is the 60 that the
  // control let through.
  ASSERT_TRUE(NUVToolkitAccess::RaiseEvent(w, "ValidateTurnTable").ok);
  EXPECT_EQ(Animator().signedAngle, 30);
  EXPECT_EQ(Animator().duration, 60);
  EXPECT_EQ(Animator().ambienceLinked, 1);
  Idle();
  EXPECT_TRUE(weak.IsNull());
}

TEST_F(TurntableWidgetTest, TheDestructorTellsThePlayerCustomisationOnce) {
  // The player customisation forgets its panel on WidgetDestroyed: after the widget's end,
  // OnSimulationOptions opens a new one.
  Held<NUVRbaTurntablePlayerCusto> custo(new NUVRbaTurntablePlayerCusto);
  ASSERT_EQ(custo->OnSimulationOptions(), S_OK);
  ASSERT_EQ(NUVToolkitAccess::OpenDialogs().size(), 1u);
  // The dialog's content is borrowed. The pointer must not be used after the Idle() below, which
  // ends the widget and closes its dialog.
  NUVVidWidget* content = NUVToolkitAccess::GetContent(NUVToolkitAccess::OpenDialogs()[0]);
  auto* w = dynamic_cast<NUVRbaTurntableWidget*>(content);
  ASSERT_NE(w, nullptr);
  EXPECT_EQ(w->playerCusto, custo.Get());
  w->OnCancelTurnTable(nullptr, nullptr);
  Idle();
  // The list has to be empty here for the last count to mean anything: the one dialog found at the
  // end is then a new one.
  EXPECT_TRUE(NUVToolkitAccess::OpenDialogs().empty());
  ASSERT_EQ(custo->OnSimulationOptions(), S_OK);
  EXPECT_EQ(NUVToolkitAccess::OpenDialogs().size(), 1u);
}

}  // namespace

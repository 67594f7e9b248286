/*
 * Follows a style from its file to a working set of controls and back to the widget's properties
 * and events. Most tests style a ProbeWidget, act through NUVToolkitAccess or the introspection
 * interface, and compare the controls, the probe's fields and what an observer collected. Further
 * on, style files written on the spot provoke errors, to show that each is reported and leaves the
 * widget's earlier style working. The probe's starting values, level 5, choice 1 and flag 0,
 * underlie many of the expected numbers.
 */
#include <cmath>
#include <filesystem>
#include <fstream>
#include <map>

#include "NUVISYPIntrospectable.h"
#include "NUVSYPIntrospectableAdapter.h"
#include "NUVSysDynamicCast.h"
#include "NUVVidCtlGroupBox.h"
#include "ProbeWidget.h"
#include "ToolkitFixture.h"

namespace {

// Gives a snapshot: it has to be taken again after a change. Indexing it with a name that no
// control has gives a default-made entry instead of failing, and controls sharing a name would
// leave only the last.
std::map<std::string, NUVToolkitControlInfo> ByName(NUVVidWidget* widget) {
  std::map<std::string, NUVToolkitControlInfo> controls;
  for (const auto& c : NUVToolkitAccess::Controls(widget)) controls[c.name] = c;
  return controls;
}

class StyleBindingTest : public ToolkitTest {
 protected:
  StyleBindingTest() : ToolkitTest(ProbeResourceDirectories()) {}
  void SetUp() override {
    ToolkitTest::SetUp();
    // The first two callbacks are not needed and stay null. The others capture this fixture, so
    // the observer must be removed before the fixture goes.
    observer_ = NUVToolkitAccess::AddObserver(
        {nullptr, nullptr,
         [this](NUVVidWidget*, const std::string& property) { changes.push_back(property); },
         [this](const std::string& message) { styleErrors.push_back(message); }});
  }
  void TearDown() override {
    // Removed ahead of the base class's idle run, so that widgets ending there no longer call into
    // this test.
    NUVToolkitAccess::RemoveObserver(observer_);
    ToolkitTest::TearDown();
  }

  // A probe styled with the test program's probe.sypstyle.
  ProbeWidget* Styled(const char* templateName = "Default") {
    // The caller gets the one reference and normally puts it in a Held. The check below is an
    // EXPECT because ASSERT cannot be used in a function that returns a value.
    auto* probe = new ProbeWidget;
    EXPECT_EQ(probe->SetCustomStyle("probe.sypstyle", templateName, ""), S_OK);
    return probe;
  }

  std::vector<std::string> changes;
  std::vector<std::string> styleErrors;

 private:
  int observer_ = 0;
};

TEST_F(StyleBindingTest, BuildsTheTemplateBindsEveryControlAndTakesLabelsFromTheCatalogues) {
  Held<ProbeWidget> probe(Styled());
  const auto all = NUVToolkitAccess::Controls(probe.Get());
  std::vector<std::string> order;
  order.reserve(all.size());
  for (const auto& c : all) order.push_back(c.kind + ":" + c.name);
  // Each group box is followed directly by the controls it holds, so the list runs depth first.
  EXPECT_EQ(order,
            (std::vector<std::string>{
                "GroupBox:LevelBox", "SpinBox:LevelSpin", "Slider:LevelSlider", "Label:LevelNote",
                "GroupBox:ChoiceBox", "RadioButton:ChoiceRadio", "RadioButton:NotChoiceRadio",
                "GroupBox:HiddenBox", "CheckBox:FlagCheck", "SpinBox:LockedSpin",
                "Button:ApplyButton", "Button:DisabledApply", "Button:RestyleButton"}));

  std::vector<int> depths;
  depths.reserve(all.size());
  for (const auto& c : all) depths.push_back(c.depth);
  // Position by position with the names above: LevelBox at 0 with three controls at 1, ChoiceBox
  // with two, HiddenBox with one, then LockedSpin and the three buttons at the top level.
  EXPECT_EQ(depths, (std::vector<int>{0, 1, 1, 1, 0, 1, 1, 0, 1, 0, 0, 0, 0}));

  auto c = ByName(probe.Get());
  EXPECT_EQ(c["LevelSpin"].property, "Level");
  EXPECT_EQ(c["LevelSpin"].value, 5);
  // Limits come from the constant properties the style names.
  EXPECT_EQ(c["LevelSlider"].minimum, 0);
  EXPECT_EQ(c["LevelSlider"].maximum, 10);
  // choice starts at 1, so its opposite reads 0 and exactly one of the two radio buttons is
  // checked.
  EXPECT_EQ(c["ChoiceRadio"].value, 1);
  EXPECT_EQ(c["NotChoiceRadio"].value, 0);
  EXPECT_EQ(c["ApplyButton"].event, "Apply");
  // Labels: the widget's own catalogue first, then the toolkit's, else the key itself.
  EXPECT_EQ(c["ApplyButton"].label, "Apply now");
  EXPECT_EQ(c["DisabledApply"].label, "Cancel");
  EXPECT_EQ(c["RestyleButton"].label, "Restyle");
  EXPECT_EQ(c["LevelBox"].label, "Level");
  // A hidden group box hides what it holds.
  EXPECT_FALSE(c["HiddenBox"].visible);
  // visible is the control's own setting, while shown also depends on the boxes around it: the
  // check box is visible but not shown.
  EXPECT_TRUE(c["FlagCheck"].visible);
  EXPECT_FALSE(c["FlagCheck"].shown);

  EXPECT_EQ(NUVToolkitAccess::BoundControls(probe.Get(), "Level").size(), 2u);
  // An event name is accepted here as well as a property name.
  EXPECT_EQ(NUVToolkitAccess::BoundControls(probe.Get(), "Apply").size(), 1u);
}

TEST_F(StyleBindingTest, OnStyleBuiltComesOnceTheNamedObjectsExist) {
  Held<ProbeWidget> probe(Styled());
  EXPECT_EQ(probe->styleBuilt, 1);
  EXPECT_TRUE(probe->namedObjectsAtStyleBuilt);
  NUVBaseUnknown* box = probe->RetrieveSypNamedObject("LevelBox");
  EXPECT_NE(NUVSysDynamicCast<NUVVidCtlGroupBox>(box), nullptr);
  EXPECT_EQ(probe->RetrieveSypNamedObject("Nothing"), nullptr);
  // Only top-level controls count as items: three group boxes, LockedSpin and three buttons. Index
  // 7 is therefore one past the end and gives null.
  EXPECT_EQ(probe->GetItemCount(), 7);
  EXPECT_EQ(probe->GetItem(0), box);
  EXPECT_EQ(probe->GetItem(7), nullptr);
}

TEST_F(StyleBindingTest, AnnouncedChangesReachTheBoundControlsAndTheObservers) {
  Held<ProbeWidget> probe(Styled());
  probe->SetLevel(8);
  // One entry, made by the announcement in SetLevel; both controls bound to Level must then show
  // 8.
  EXPECT_EQ(changes, std::vector<std::string>{"Level"});
  for (const auto& c : NUVToolkitAccess::BoundControls(probe.Get(), "Level"))
    EXPECT_EQ(c.value, 8) << c.name;
  // The int properties announce nothing; Update shows them.
  probe->choice = 0;
  // The field was written directly, so the control keeps its old value until Update reads the
  // properties again.
  EXPECT_EQ(ByName(probe.Get())["ChoiceRadio"].value, 1);
  probe->Update();
  EXPECT_EQ(ByName(probe.Get())["ChoiceRadio"].value, 0);
  EXPECT_EQ(ByName(probe.Get())["NotChoiceRadio"].value, 1);
}

// Each row is one write through a control. A spin box clamps to its limits, so 400 is written as
// 10 and -3 as 0, and both count as successes; a radio button refuses what it cannot take. In rows
// that fail, written is not looked at and error must match the start of the message.
const struct SetCase {
  const char* name;
  const char* property;
  double value;
  bool ok;
  double written;     // what the control wrote
  const char* error;  // start of the message
} setCases[] = {
    {"SpinBoxWithinLimits", "Level", 7.5, true, 7.5, ""},
    {"SpinBoxAboveItsLimit", "Level", 400, true, 10, ""},
    {"SpinBoxBelowItsLimit", "Level", -3, true, 0, ""},
    {"SpinBoxRefusesNaN", "Level", NAN, false, 0, "a SpinBox takes a finite number"},
    {"RadioChecked", "NotChoice", 1, true, 1, ""},
    {"RadioTakesZeroOrOne", "Choice", 2, false, 0, "a RadioButton takes 0 or 1, not 2"},
    {"HiddenControl", "Flag", 1, false, 0, "every control bound to the property 'Flag' is hidden"},
    {"ReadOnly", "Locked", 3, false, 0, "the property 'Locked' is read-only"},
    {"Unbound", "MaxLevel", 3, false, 0, "no control is bound to the property 'MaxLevel'"},
};

class SetPropertyTest : public StyleBindingTest, public ::testing::WithParamInterface<SetCase> {};

TEST_P(SetPropertyTest, ActsAsTheBoundControlWould) {
  Held<ProbeWidget> probe(Styled());
  const SetCase& c = GetParam();
  const NUVToolkitResult result = NUVToolkitAccess::SetProperty(probe.Get(), c.property, c.value);
  EXPECT_EQ(result.ok, c.ok) << result.error;
  if (c.ok) {
    // The value reported and the value read back must agree: for the 400 case both are 10, not the
    // number asked for.
    EXPECT_EQ(result.value.number, c.written);
    EXPECT_EQ(NUVToolkitAccess::GetProperty(probe.Get(), c.property).value.number, c.written);
  } else {
    // rfind from position 0 can match only at the start, so this compares a prefix. The three
    // checks after it show that a refused write changed no property.
    EXPECT_EQ(result.error.rfind(c.error, 0), 0u) << result.error;
    EXPECT_EQ(probe->level, 5);
    EXPECT_EQ(probe->choice, 1);
    EXPECT_EQ(probe->flag, 0);
  }
}

// The row's name becomes part of the test's name, so it must be unique and made of letters, digits
// or underscores.
INSTANTIATE_TEST_SUITE_P(Cases, SetPropertyTest, ::testing::ValuesIn(setCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StyleBindingTest, CheckingARadioButtonUnchecksTheOthersOfItsGroup) {
  Held<ProbeWidget> probe(Styled());
  // Both buttons rest on the single field choice: checking NotChoice writes 0 to it, and
  // ChoiceRadio has to follow although nobody wrote to that button.
  ASSERT_TRUE(NUVToolkitAccess::SetProperty(probe.Get(), "NotChoice", 1).ok);
  EXPECT_EQ(probe->choice, 0);
  auto c = ByName(probe.Get());
  EXPECT_EQ(c["ChoiceRadio"].value, 0);
  EXPECT_EQ(c["NotChoiceRadio"].value, 1);
  ASSERT_TRUE(NUVToolkitAccess::SetProperty(probe.Get(), "Choice", 1).ok);
  EXPECT_EQ(probe->choice, 1);
  c = ByName(probe.Get());
  EXPECT_EQ(c["ChoiceRadio"].value, 1);
  EXPECT_EQ(c["NotChoiceRadio"].value, 0);
}

TEST_F(StyleBindingTest, EventsAreRaisedByTheirShownAndEnabledButtonsOnly) {
  Held<ProbeWidget> probe(Styled());
  ASSERT_TRUE(NUVToolkitAccess::RaiseEvent(probe.Get(), "Apply").ok);
  ASSERT_EQ(probe->applyCalls.size(), 1u);
  // The sender is the button that raised the event, not the probe.
  EXPECT_EQ(probe->applyCalls[0].sender, probe->RetrieveSypNamedObject("ApplyButton"));
  EXPECT_EQ(probe->applyCalls[0].eventName, "Apply");

  // Two different refusals: Dismiss has a button that cannot be used at present, while Special has
  // none in this style.
  NUVToolkitResult r = NUVToolkitAccess::RaiseEvent(probe.Get(), "Dismiss");
  EXPECT_FALSE(r.ok);
  EXPECT_EQ(r.error, "every button that raises the event 'Dismiss' is hidden or disabled");
  r = NUVToolkitAccess::RaiseEvent(probe.Get(), "Special");
  EXPECT_EQ(r.error, "no button raises the event 'Special'");
}

TEST_F(StyleBindingTest, AnEventThatStylesTheWidgetAgainReplacesTheControlsSafely) {
  Held<ProbeWidget> probe(Styled());
  // Counted with the first style's controls in place, for comparison once the event has replaced
  // them.
  const int widgets = NUVToolkitAccess::LiveWidgets();
  ASSERT_TRUE(NUVToolkitAccess::RaiseEvent(probe.Get(), "Restyle").ok);
  // Once for the style made by Styled and once for the one applied inside the event.
  EXPECT_EQ(probe->styleBuilt, 2);
  auto c = ByName(probe.Get());
  ASSERT_EQ(c.size(), 2u);
  EXPECT_EQ(c["OnlyLevel"].maximum, 4);
  EXPECT_LT(NUVToolkitAccess::LiveWidgets(), widgets);  // the earlier controls are gone
  // The literal limits of the new template apply.
  EXPECT_EQ(NUVToolkitAccess::SetProperty(probe.Get(), "Level", 9).value.number, 4);
}

TEST_F(StyleBindingTest, AControlThatEndsOnItsOwnIsForgottenByItsStyle) {
  Held<ProbeWidget> probe(Styled());
  const std::size_t before = NUVToolkitAccess::Controls(probe.Get()).size();
  auto* button = dynamic_cast<NUVVidWidget*>(probe->RetrieveSypNamedObject("ApplyButton"));
  auto* box = dynamic_cast<NUVVidWidget*>(probe->RetrieveSypNamedObject("LevelBox"));
  ASSERT_TRUE(button && box);
  // Asks for the end only; both controls stay until Idle runs. Ending the group box takes the
  // controls inside it along.
  button->RequestDelayedDestruction();
  box->RequestDelayedDestruction();
  Idle();
  EXPECT_EQ(probe->RetrieveSypNamedObject("ApplyButton"), nullptr);
  EXPECT_EQ(probe->RetrieveSypNamedObject("LevelSpin"), nullptr);
  // ApplyButton, LevelBox and the three controls in that box make five. Only two of them were
  // top-level items, so the item count below goes from 7 to 5.
  EXPECT_EQ(NUVToolkitAccess::Controls(probe.Get()).size(), before - 5);
  EXPECT_EQ(NUVToolkitAccess::RaiseEvent(probe.Get(), "Apply").error,
            "no button raises the event 'Apply'");
  EXPECT_FALSE(NUVToolkitAccess::SetProperty(probe.Get(), "Level", 1).ok);
  EXPECT_EQ(probe->GetItemCount(), 5);
  probe->SetLevel(2);  // nothing bound is left to show it
  // Bindings outside the ended box still work.
  EXPECT_TRUE(NUVToolkitAccess::SetProperty(probe.Get(), "Choice", 0).ok);
}

TEST_F(StyleBindingTest, PropertiesReadAndWrittenThroughTheInterfaceShowInTheControls) {
  Held<ProbeWidget> probe(Styled());
  NUVISYPIntrospectable_var introspectable(probe.Get());
  ASSERT_TRUE(introspectable);
  EXPECT_STREQ(introspectable->GetSypClassName(), "ProbeWidget");
  int flag = -1;
  // Unlike a write to the field, this one reaches the bound control without Update. It also
  // succeeds although the check box is hidden, where SetProperty, acting as the control, refuses.
  EXPECT_EQ(introspectable->SetIntProperty("Flag", 1), S_OK);
  EXPECT_EQ(introspectable->GetIntProperty("Flag", flag), S_OK);
  EXPECT_EQ(flag, 1);
  EXPECT_EQ(ByName(probe.Get())["FlagCheck"].value, 1);
  double level = 0;
  EXPECT_EQ(introspectable->GetDoubleProperty("Level", level), S_OK);
  EXPECT_EQ(level, 5);
  // No conversion is made between the two kinds: asking for a double as an int fails.
  EXPECT_EQ(introspectable->GetIntProperty("Level", flag), E_FAIL);  // not an int
  EXPECT_EQ(introspectable->SetDoubleProperty("Locked", 1), E_FAIL);
  // Null arguments are accepted here, and the probe still gets its call.
  EXPECT_EQ(introspectable->RaiseEvent("Apply", nullptr), S_OK);
  EXPECT_EQ(probe->applyCalls.size(), 1u);
  EXPECT_EQ(introspectable->RaiseEvent("Nothing", nullptr), E_FAIL);
  // The adapter extends the widget: GetImpl(0) is the widget, GetImpl(1) the adapter.
  EXPECT_EQ(introspectable->GetImpl(0), probe.Get());
  EXPECT_NE(dynamic_cast<NUVSYPIntrospectableAdapter*>(
                NUVSysDynamicCast(introspectable->GetImpl(1), NUVISYPIntrospectable::MetaObject())),
            nullptr);
}

TEST_F(StyleBindingTest, AnAdapterThatOutlivesItsWidgetAnswersFailure) {
  auto* probe = new ProbeWidget;
  NUVISYPIntrospectable_var introspectable(probe);
  ASSERT_TRUE(introspectable);
  // The widget ends here although the adapter is still held, so the adapter does not keep it
  // alive.
  probe->Release();
  auto* adapter = dynamic_cast<NUVSYPIntrospectableAdapter*>(introspectable.Get());
  ASSERT_NE(adapter, nullptr);
  EXPECT_EQ(adapter->DispatchModifyProperty("Level"), E_FAIL);
  double level = 0;
  EXPECT_EQ(introspectable->GetDoubleProperty("Level", level), E_FAIL);
  // With the widget gone, the adapter stands for itself instead of giving the object it extended.
  EXPECT_EQ(introspectable->GetImpl(0), introspectable.Get());
  // An announcement that failed must not reach the observers.
  EXPECT_TRUE(changes.empty());
}

TEST_F(StyleBindingTest, AWidgetWithoutDescriptionOffersNoIntrospection) {
  auto* plain = new NUVVidCtl;
  // NUVVidCtl has no builder in the dictionary, so the variable stays empty instead of holding an
  // adapter that could answer nothing.
  NUVISYPIntrospectable_var introspectable(plain);
  EXPECT_FALSE(introspectable);
  plain->Release();
}

// Style files of the binding cases are written to a directory of the test's own.
class StyleErrorTest : public StyleBindingTest {
 protected:
  void SetUp() override {
    StyleBindingTest::SetUp();
    // Named after the running test, to keep tests apart. For a parameterised test the name
    // contains a slash, which makes nested directories and is why create_directories is used.
    dir_ = ::testing::TempDir() + "/nuv-style-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name();
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override {
    std::filesystem::remove_all(dir_);
    StyleBindingTest::TearDown();
  }
  std::string Write(const std::string& controls) {
    std::ofstream(dir_ + "/case.sypstyle") << "<SypStyle>\n<Template name=\"T\">\n"
                                           << controls << "\n</Template>\n</SypStyle>\n";
    return dir_;
  }
  std::string dir_;
};

const struct BindingErrorCase {
  const char* name;
  const char* controls;
  const char* expected;  // after "<dir>/case.sypstyle:"
} bindingErrors[] = {
    {"UnknownProperty", "<SpinBox property=\"Levl\"/>",
     "3: <SpinBox> binds the property 'Levl', which ProbeWidget does not publish"},
    {"UnpublishedProperty", "<Label label=\"L\"/>\n<SpinBox property=\"Secret\"/>",
     "4: <SpinBox> binds the property 'Secret', which ProbeWidget does not publish"},
    {"RadioOnADouble", "<RadioButton property=\"Level\"/>",
     "3: <RadioButton> needs an int property; 'Level' is a double"},
    {"UnknownLimit", R"(<Slider property="Level" min="0" max="Top"/>)",
     "3: the max of <Slider> names 'Top', which ProbeWidget does not publish"},
    {"ReversedLimits", R"(<Slider property="Level" min="MaxLevel" max="MinLevel"/>)",
     "3: the limits of <Slider> are reversed: min 10 is above max 0"},
    {"UnknownEvent", "<Button event=\"Launch\"/>",
     "3: <Button> raises the event 'Launch', which ProbeWidget does not publish"},
    {"ArgumentsTheToolkitCannotMake", "<Button event=\"Special\"/>",
     "3: the event 'Special' takes arguments of class NUVBoxingOfdouble"},
};

class StyleBindingErrorTest : public StyleErrorTest,
                              public ::testing::WithParamInterface<BindingErrorCase> {};

TEST_P(StyleBindingErrorTest, IsReportedOnOneLineAndKeepsTheEarlierStyle) {
  Held<ProbeWidget> probe(Styled());
  // Taken with the earlier style in place; the same count after the failure means that no
  // half-built control stayed and no earlier one was lost.
  const int widgets = NUVToolkitAccess::LiveWidgets();
  const std::string dir = Write(GetParam().controls);
  testing::internal::CaptureStderr();
  EXPECT_EQ(probe->SetCustomStyle("case.sypstyle", "T", dir.c_str()), E_FAIL);
  const std::string shown = testing::internal::GetCapturedStderr();
  const std::string expected = dir + "/case.sypstyle:" + GetParam().expected;
  ASSERT_EQ(styleErrors.size(), 1u);
  EXPECT_EQ(styleErrors[0].rfind(expected, 0), 0u) << styleErrors[0];
  // The observer and standard error get the same single line, the latter with a newline at its
  // end.
  EXPECT_EQ(shown, styleErrors[0] + "\n");
  // Nothing of the faulty style is left, and the earlier one still works.
  EXPECT_EQ(NUVToolkitAccess::LiveWidgets(), widgets);
  // Still 1 from Styled: a style that fails does not call OnStyleBuilt.
  EXPECT_EQ(probe->styleBuilt, 1);
  EXPECT_TRUE(NUVToolkitAccess::SetProperty(probe.Get(), "Level", 2).ok);
}

INSTANTIATE_TEST_SUITE_P(Cases, StyleBindingErrorTest, ::testing::ValuesIn(bindingErrors),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(StyleErrorTest, FilesAreFoundFirstWhereTheCallerSaysThenInTheResourceDirectories) {
  Held<ProbeWidget> probe(new ProbeWidget);
  // Has the same file and template name as the test program's own style, so the control called
  // Mine shows which of the two files was read.
  std::ofstream(dir_ + "/probe.sypstyle")
      << "<SypStyle><Template name=\"Default\"><Label name=\"Mine\" label=\"L\"/></Template>"
         "</SypStyle>";
  ASSERT_EQ(probe->SetCustomStyle("probe.sypstyle", "Default", dir_.c_str()), S_OK);
  EXPECT_NE(probe->RetrieveSypNamedObject("Mine"), nullptr);
  ASSERT_EQ(probe->SetCustomStyle("probe.sypstyle", "Default", ""), S_OK);
  // The test program's file is used this time, and the control of the earlier style is gone with
  // it.
  EXPECT_EQ(probe->RetrieveSypNamedObject("Mine"), nullptr);
  EXPECT_NE(probe->RetrieveSypNamedObject("LevelBox"), nullptr);
}

TEST_F(StyleErrorTest, MissingFilesTemplatesAndOddNamesAreReported) {
  Held<ProbeWidget> probe(new ProbeWidget);
  testing::internal::CaptureStderr();
  // Three ways to fail, each giving one message: no such file, a name with a path in it, and a
  // file that lacks the template. The first message lists the directories in the order searched,
  // the caller's before the resource directories; the last lists the templates there are.
  EXPECT_EQ(probe->SetCustomStyle("absent.sypstyle", "Default", dir_.c_str()), E_FAIL);
  EXPECT_EQ(probe->SetCustomStyle("../probe.sypstyle", "Default", ""), E_FAIL);
  EXPECT_EQ(probe->SetCustomStyle("probe.sypstyle", "Nope", ""), E_FAIL);
  // Ends the capture and drops the text; the messages are checked as the observer received them.
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(styleErrors.size(), 3u);
  EXPECT_EQ(styleErrors[0], "absent.sypstyle: style file not found in " + dir_ + ":" +
                                NUV_TOOLKIT_TEST_RESOURCES + ":" + NUV_TEST_RESOURCE_DIR);
  EXPECT_EQ(styleErrors[1], "../probe.sypstyle: not a plain style file name");
  EXPECT_EQ(styleErrors[2], std::string(NUV_TOOLKIT_TEST_RESOURCES) +
                                "/probe.sypstyle:3: no template 'Nope' (templates: Default, "
                                "Other, Labels)");
  EXPECT_EQ(probe->styleBuilt, 0);
}

TEST_F(StyleErrorTest, AClassWithoutDescriptionCannotBindButMayShowLabels) {
  Held<NUVVidCtl> plain(new NUVVidCtl);
  testing::internal::CaptureStderr();
  // The template binds properties, and a plain control has no description to bind them to. The
  // Labels template further down binds nothing, so the same control can show it.
  EXPECT_EQ(plain->SetCustomStyle("probe.sypstyle", "Default", ""), E_FAIL);
  testing::internal::GetCapturedStderr();
  ASSERT_EQ(styleErrors.size(), 1u);
  // Searched for within the message, not at its start, because the file's path comes first.
  EXPECT_NE(styleErrors[0].find(":6: <SpinBox> binds the property 'Level', but NUVVidCtl "
                                "publishes nothing (no NUVVidCtlSYPMetaClassBuilder in the "
                                "dictionary)"),
            std::string::npos)
      << styleErrors[0];
  EXPECT_EQ(plain->SetCustomStyle("probe.sypstyle", "Labels", ""), S_OK);
  // Its catalogues are the toolkit's only; an unknown key shows as itself.
  EXPECT_EQ(NUVToolkitAccess::Controls(plain.Get()).at(0).label, "NoSuchKey");
}

TEST_F(StyleBindingTest, TheDescriptionsFactoryMakesInstances) {
  NUVBaseUnknown* made = NUVToolkitAccess::CreateInstance("ProbeWidget");
  ASSERT_NE(made, nullptr);
  EXPECT_STREQ(made->IsA(), "ProbeWidget");
  // The instance arrives with one reference for the caller; without this release the fixture would
  // count a widget left alive.
  made->Release();
  EXPECT_EQ(NUVToolkitAccess::CreateInstance("NoSuchClass"), nullptr);
}

}  // namespace

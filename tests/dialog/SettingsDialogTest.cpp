// The window's settings dialog: drawn from the live controls of the open panel on the real
// module, and clicked and typed into through ImGui's input state as a user's mouse and keys
// would, one frame at a time.

#include <gtest/gtest.h>
#include <imgui.h>
#include <imgui_internal.h>  // FindWindowByName

#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "HostPlatform/catalog/NUVMsgCatalogHost.h"
#include "HostPlatform/toolkit/NUVToolkitAccess.h"
#include "NUVVidFraDialog.h"
#include "ScriptSessionFixture.h"
#include "TempDir.h"
#include "core/CommandLine.h"
#include "dialog/SettingsDialog.h"
#include "session/PanelDriver.h"

namespace nuvhost {
namespace {

using Rect = SettingsDialog::Rect;

ImVec2 Center(const Rect& r) {
  return {r.x + r.w / 2, r.y + r.h / 2};
}

// A session on the real module with stored settings of the test's (the module's animator is
// the process's), an ImGui context of its own, 800x600 with keys mapped to themselves, and the
// dialog drawn in each frame as the window's frame loop draws it.
class DialogTest : public testing::Test {
 protected:
  void SetUp() override {
    context_ = ImGui::CreateContext();
    ImGuiIO& io = ImGui::GetIO();
    io.IniFilename = nullptr;
    io.LogFilename = nullptr;
    io.DisplaySize = ImVec2(800, 600);
    io.DeltaTime = 1.f / 60.f;
    unsigned char* pixels = nullptr;
    int width = 0, height = 0;
    io.Fonts->GetTexDataAsRGBA32(&pixels, &width, &height);
    for (int key = 0; key < ImGuiKey_COUNT; ++key) io.KeyMap[key] = key;

    ASSERT_EQ(session_.Run({"Init object", "Init path"}), "");
    RunSettings stored;
    stored.angle = 200;
    stored.duration = 20;
    stored.mode = RunSettings::Mode::Orbital;
    PanelDriver::ApplySettings(session_.Get(), stored);
  }
  void TearDown() override { ImGui::DestroyContext(context_); }

  void Open() {
    ASSERT_EQ(session_.Run({"OnSimulationOptions"}), "");
    ASSERT_NE(PanelDriver::OpenPanel(), nullptr);
    // An auto-sized window is measured in its first frame and placed in the next.
    Frames(2);
  }
  bool Frame() {
    ImGui::NewFrame();
    const bool open = dialog_.Draw();
    ImGui::Render();
    return open;
  }
  void Frames(int count) {
    for (int i = 0; i < count; ++i) Frame();
  }

  // The texts the dialog draws in one frame, as ImGui's log captures them (into the context's
  // own clipboard).
  std::string DrawnText() {
    ImGui::NewFrame();
    ImGui::LogToClipboard();
    dialog_.Draw();
    ImGui::LogFinish();
    ImGui::Render();
    return ImGui::GetClipboardText();
  }

  Rect Find(const std::string& name) {
    for (const auto& [drawn, rect] : dialog_.ControlRects())
      if (drawn == name) return rect;
    ADD_FAILURE() << name << " is not drawn";
    return {};
  }
  std::vector<std::string> Names() const {
    std::vector<std::string> names;
    for (const auto& [name, rect] : dialog_.ControlRects()) names.push_back(name);
    return names;
  }

  void Click(ImVec2 at) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = at;
    Frame();
    io.MouseDown[0] = true;
    Frame();
    io.MouseDown[0] = false;
    Frame();
  }
  void Click(const std::string& name) { Click(Center(Find(name))); }
  void Drag(ImVec2 from, ImVec2 by) {
    ImGuiIO& io = ImGui::GetIO();
    io.MousePos = from;
    Frame();
    io.MouseDown[0] = true;
    Frame();
    for (const float part : {0.25f, 0.5f, 1.f}) {
      io.MousePos = ImVec2(from.x + by.x * part, from.y + by.y * part);
      Frame();
    }
    io.MouseDown[0] = false;
    Frame();
  }
  void Type(const char* text) {
    ImGui::GetIO().AddInputCharactersUTF8(text);
    Frame();
  }
  void Press(ImGuiKey key) {
    ImGuiIO& io = ImGui::GetIO();
    io.KeysDown[key] = true;
    Frame();
    io.KeysDown[key] = false;
    Frame();
  }

  static NUVVidFraDialog& Panel() { return *PanelDriver::OpenPanel(); }
  static double Property(const char* name) {
    const NUVToolkitResult result =
        NUVToolkitAccess::GetProperty(NUVToolkitAccess::GetContent(&Panel()), name);
    EXPECT_TRUE(result.ok) << result.error;
    return result.value.number;
  }
  // Lines logged from `from` on that hold `text`.
  std::vector<std::string> Logged(std::size_t from, const std::string& text) {
    std::vector<std::string> lines = session_.LogLines(), found;
    for (std::size_t i = from; i < lines.size(); ++i)
      if (lines[i].find(text) != std::string::npos) found.push_back(lines[i]);
    return found;
  }
  std::size_t Mark() { return session_.LogLines().size(); }

  ScriptSession session_;
  SettingsDialog dialog_{session_.Get()};

 private:
  ImGuiContext* context_ = nullptr;
};

TEST_F(DialogTest, DrawsTheStylesControlsWithTheStoredValuesInTheMiddleOfTheWindow) {
  EXPECT_FALSE(Frame());
  EXPECT_FALSE(dialog_.Bounds());
  EXPECT_TRUE(dialog_.ControlRects().empty());

  ASSERT_EQ(session_.Run({"OnSimulationOptions"}), "");
  // Measured unseen in its first frame, shown in the next without waiting for input.
  EXPECT_TRUE(Frame());
  EXPECT_TRUE(dialog_.WantsFrame());
  EXPECT_FALSE(dialog_.Bounds());
  EXPECT_TRUE(dialog_.ControlRects().empty());
  EXPECT_TRUE(Frame());
  EXPECT_FALSE(dialog_.WantsFrame());
  EXPECT_TRUE(dialog_.IsOpen());
  // The rotation mode box starts hidden and is shown once the style is built.
  EXPECT_EQ(Names(), (std::vector<std::string>{"AngleBox",
                                               "AngleLabel",
                                               "AngleSpinBox",
                                               "AngleSpinBox.down",
                                               "AngleSpinBox.up",
                                               "AngleSlider",
                                               "DurationBox",
                                               "DurationLabel",
                                               "DurationSpinBox",
                                               "DurationSpinBox.down",
                                               "DurationSpinBox.up",
                                               "DurationSlider",
                                               "Sense",
                                               "ClockwiseRadio",
                                               "CounterClockwiseRadio",
                                               "RotationMode",
                                               "TurntableModeRadio",
                                               "OrbitalModeRadio",
                                               "ValidateButton",
                                               "CancelButton",
                                               "StandardButton.Close",
                                               "CloseBox"}));
  ASSERT_TRUE(dialog_.Bounds());
  const Rect bounds = *dialog_.Bounds();
  EXPECT_NEAR(bounds.x + bounds.w / 2, 400, 1);
  EXPECT_NEAR(bounds.y + bounds.h / 2, 300, 1);
  for (const auto& [name, r] : dialog_.ControlRects()) {
    EXPECT_GT(r.w, 0) << name;
    EXPECT_GT(r.h, 0) << name;
    EXPECT_TRUE(r.x >= bounds.x && r.y >= bounds.y && r.x + r.w <= bounds.x + bounds.w + 0.5f &&
                r.y + r.h <= bounds.y + bounds.h + 0.5f)
        << name << " is outside the dialog";
  }
  // Its three buttons in one row at the bottom right, of one width, below everything else.
  std::map<std::string, Rect> at;
  for (const auto& [name, r] : dialog_.ControlRects()) at[name] = r;
  const Rect validate = at["ValidateButton"], cancel = at["CancelButton"],
             close = at["StandardButton.Close"];
  for (const Rect& r : {cancel, close}) {
    EXPECT_EQ(r.y, validate.y);
    EXPECT_EQ(r.w, validate.w);
  }
  EXPECT_LT(validate.x, cancel.x);
  EXPECT_LT(cancel.x, close.x);
  EXPECT_NEAR(close.x + close.w, at["AngleBox"].x + at["AngleBox"].w, 1) << "not at the right";
  EXPECT_GE(validate.y, at["RotationMode"].y + at["RotationMode"].h);
  // What a box holds keeps at least the frame padding from its border.
  const float padding = ImGui::GetStyle().FramePadding.x;
  for (const auto& [box, inside] : std::vector<std::pair<std::string, std::vector<std::string>>>{
           {"AngleBox", {"AngleLabel", "AngleSpinBox", "AngleSlider"}},
           {"DurationBox", {"DurationLabel", "DurationSpinBox", "DurationSlider"}},
           {"Sense", {"ClockwiseRadio", "CounterClockwiseRadio"}}}) {
    const Rect b = at[box];
    for (const std::string& name : inside) {
      SCOPED_TRACE(name);
      const Rect r = at[name];
      EXPECT_GE(r.x - b.x, padding);
      EXPECT_GE(b.x + b.w - (r.x + r.w), padding) << "touches the right of " << box;
      EXPECT_GE(b.y + b.h - (r.y + r.h), padding / 2) << "touches the bottom of " << box;
    }
  }
  // What it draws, as ImGui's log writes it: values in braces, radio buttons checked (x).
  EXPECT_EQ(DrawnText(), R"(Turntable settings
Angle
Angle of a turn (degrees)
{ 200 } [ - ] [ + ]
{ 200 }
Duration
Duration of a turn (seconds)
{ 20 } [ - ] [ + ]
{ 20 }
Sense
(x) Clockwise
( ) Counterclockwise
Rotation mode
( ) Turntable
(x) Orbital
--------------------------------

[ Validate ] [ Cancel ] [ Close ]
)");
}

// What the user does to one control, and the property it enters.
enum class Leave { None, Enter, Click };
const struct EditCase {
  const char* name;
  const char* control;
  const char* typed;  // typed into the control once clicked, or null
  Leave leave;        // how a typed field is left
  float along;        // where the control is clicked, as a part of its width
  const char* property;
  double expected;
} editData[] = {
    {"TypedAngleEntered", "AngleSpinBox", "90", Leave::Enter, 0.5f, "Angle", 90},
    {"TypedAngleAboveItsLimit", "AngleSpinBox", "720", Leave::Enter, 0.5f, "Angle", 360},
    {"TypedDurationBelowItsLimit", "DurationSpinBox", "0.25", Leave::Enter, 0.5f, "Duration", 1},
    {"TypedDurationLeftByAClick", "DurationSpinBox", "5", Leave::Click, 0.5f, "Duration", 5},
    {"StepUp", "AngleSpinBox.up", nullptr, Leave::None, 0.5f, "Angle", 201},
    {"StepDown", "DurationSpinBox.down", nullptr, Leave::None, 0.5f, "Duration", 19},
    {"SliderAtItsEnd", "AngleSlider", nullptr, Leave::None, 0.999f, "Angle", 360},
    {"SliderAtItsStart", "DurationSlider", nullptr, Leave::None, 0.001f, "Duration", 1},
    {"CounterClockwise", "CounterClockwiseRadio", nullptr, Leave::None, 0.1f, "Clockwise", 0},
    {"TurntableMode", "TurntableModeRadio", nullptr, Leave::None, 0.1f, "TurntableMode", 1},
};

void PrintTo(const EditCase& c, std::ostream* out) {
  *out << c.name;
}

class DialogEdit : public DialogTest, public testing::WithParamInterface<EditCase> {};

TEST_P(DialogEdit, EntersTheValueOnceAsTheControlDoes) {
  const EditCase& c = GetParam();
  Open();
  const std::size_t mark = Mark();
  const Rect r = Find(c.control);
  Click(ImVec2(r.x + r.w * c.along, r.y + r.h / 2));
  if (c.typed) {
    // Each key typed is no entry of its own.
    for (const char* p = c.typed; *p; ++p) Type(std::string(1, *p).c_str());
    EXPECT_TRUE(Logged(mark, "changed").empty());
    if (c.leave == Leave::Enter) Press(ImGuiKey_Enter);
    if (c.leave == Leave::Click) Click("AngleLabel");
  }
  EXPECT_EQ(Property(c.property), c.expected);
  // A value typed, stepped or slid to is one entry (a radio button also unchecks the other).
  if (c.property == std::string("Angle") || c.property == std::string("Duration")) {
    EXPECT_EQ(Logged(mark, std::string(R"("changed":")") + c.property + '"').size(), 1u);
  }
  EXPECT_TRUE(Frame()) << "an edit leaves the panel open";
}

INSTANTIATE_TEST_SUITE_P(Controls, DialogEdit, testing::ValuesIn(editData),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, ValidatingAChangedAngleRestartsTheTurnAndTheDialogGoes) {
  Open();
  const std::size_t mark = Mark();
  // The click on Validate leaves the field first: the angle typed is entered, then validated.
  Click("AngleSpinBox");
  Type("90");
  Click("ValidateButton");
  std::vector<std::string> seen;
  for (const char* member : {"changed", "index", "state", "panel"})
    for (const std::string& line : Logged(mark, std::string("\"") + member + "\":"))
      seen.push_back(line);
  const std::vector<std::string> expected = {
      R"({"t":0,"changed":"Angle"})",
      R"({"t":0,"index":0})",
      R"({"t":0,"state":2})",
      R"({"t":0,"state":3})",
      R"({"t":0,"panel":{"event":"closed","reason":"content-destroyed"}})",
  };
  EXPECT_EQ(seen, expected);
  EXPECT_FALSE(dialog_.IsOpen());
  EXPECT_FALSE(Frame());
  EXPECT_FALSE(dialog_.Bounds());
  ASSERT_EQ(session_.Run({"OnSimulationOptions"}), "");
  Frames(2);
  EXPECT_NE(DrawnText().find("{ 90 } [ - ] [ + ]"), std::string::npos) << "the angle stored";
}

const struct CloseCase {
  const char* name;
  const char* control;  // clicked, or null for Escape
  const char* reason;
} closeData[] = {
    {"CloseBox", "CloseBox", "frame"},
    {"Escape", nullptr, "escape"},
    {"StandardClose", "StandardButton.Close", "button"},
    {"CancelButton", "CancelButton", "content-destroyed"},
};

void PrintTo(const CloseCase& c, std::ostream* out) {
  *out << c.name;
}

class DialogClose : public DialogTest, public testing::WithParamInterface<CloseCase> {};

TEST_P(DialogClose, ClosesThePanelAsTheToolkitDoesAndGoes) {
  Open();
  const std::size_t mark = Mark();
  if (GetParam().control)
    Click(GetParam().control);
  else
    EXPECT_TRUE(dialog_.CloseAsEscape());
  EXPECT_EQ(Logged(mark, R"("panel")"),
            std::vector<std::string>{std::string(R"({"t":0,"panel":{"event":"closed","reason":")") +
                                     GetParam().reason + "\"}}"});
  EXPECT_FALSE(dialog_.IsOpen());
  EXPECT_FALSE(Frame());
  EXPECT_FALSE(dialog_.Bounds());
  EXPECT_TRUE(dialog_.ControlRects().empty());
  EXPECT_FALSE(ImGui::FindWindowByName("###TurntablePanel")->Active);
  EXPECT_FALSE(dialog_.CloseAsEscape()) << "no panel is open any more";
}

INSTANTIATE_TEST_SUITE_P(Ways, DialogClose, testing::ValuesIn(closeData),
                         [](const auto& info) { return std::string(info.param.name); });

const struct FlagsCase {
  const char* name;
  int movable;
  int resizable;
  bool byCorner;  // dragged by its bottom right corner, else by its title
  float moved;    // how far it moves, of the 60x40 dragged
  float resized;  // how much it grows, of the same
} flagsData[] = {
    {"MovableMovesByItsTitle", 1, 0, false, 1, 0},
    {"FixedStaysWhereItIs", 0, 0, false, 0, 0},
    {"FixedKeepsItsSize", 0, 0, true, 0, 0},
    {"ResizableGrowsByItsCorner", 1, 1, true, 0, 1},
    {"ResizableFixedGrowsInPlace", 0, 1, true, 0, 1},
};

void PrintTo(const FlagsCase& c, std::ostream* out) {
  *out << c.name;
}

class DialogFlags : public DialogTest, public testing::WithParamInterface<FlagsCase> {};

TEST_P(DialogFlags, AreHonouredWhenDragged) {
  const FlagsCase& c = GetParam();
  Open();
  Panel().SetMovableFlag(c.movable);
  Panel().SetResizableFlag(c.resizable);
  Frames(2);
  const Rect before = *dialog_.Bounds();
  const ImVec2 from = c.byCorner ? ImVec2(before.x + before.w - 2, before.y + before.h - 2)
                                 : ImVec2(before.x + 20, before.y + 4);
  Drag(from, ImVec2(60, 40));
  Frame();
  const Rect after = *dialog_.Bounds();
  EXPECT_NEAR(after.x - before.x, 60 * c.moved, 0.5f);
  EXPECT_NEAR(after.y - before.y, 40 * c.moved, 0.5f);
  EXPECT_NEAR(after.w - before.w, 60 * c.resized, 0.5f);
  EXPECT_NEAR(after.h - before.h, 40 * c.resized, 0.5f);
}

INSTANTIATE_TEST_SUITE_P(Dialog, DialogFlags, testing::ValuesIn(flagsData),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(DialogTest, CompactAndTitleFollowThePanel) {
  Open();
  const Rect compact = *dialog_.Bounds();
  Panel().SetCompactFlag(0);
  Panel().SetTitle("Other title");
  Frames(2);
  const Rect spacious = *dialog_.Bounds();
  EXPECT_GT(spacious.w, compact.w);
  EXPECT_GT(spacious.h, compact.h);
  const std::string drawn = DrawnText();
  EXPECT_NE(drawn.find("Other title"), std::string::npos) << drawn;
  EXPECT_EQ(drawn.find("Turntable settings"), std::string::npos) << drawn;
  // The close box is where the title bar draws it, whatever the spacing.
  const std::size_t mark = Mark();
  Click("CloseBox");
  EXPECT_EQ(Logged(mark, R"("reason":"frame")").size(), 1u);
}

// Another style file in the resources searched first gives another dialog, with no change of
// code: its controls, limits, kinds, hidden and disabled ones.
TEST_F(DialogTest, AnotherStyleFileGivesAnotherDialog) {
  nuvtestsupport::TempDir resources;
  ASSERT_TRUE(resources.Make("nuv-dialog-style")) << resources.Error();
  std::ofstream(resources.Path() + "/NUVRbaTurntableWidget.sypstyle") << R"(<?xml version="1.0"?>
<SypStyle>
  <Template name="Default">
    <GroupBox name="Limits" label="AngleTitle">
      <SpinBox name="NarrowAngle" property="Angle" min="10" max="20"/>
    </GroupBox>
    <GroupBox name="Hidden" visible="false">
      <Label name="Inside" label="AngleLabel"/>
    </GroupBox>
    <GroupBox name="Locks" enabled="false">
      <SpinBox name="LockedDuration" property="Duration" min="1" max="60"/>
    </GroupBox>
    <CheckBox name="TurntableCheck" property="TurntableMode" label="TurntableMode"/>
    <Label name="Note" label="DurationLabel"/>
    <Button name="Locked" event="ValidateTurnTable" label="Validate" enabled="false"/>
    <Button name="Dismiss" event="CancelTurnTable" label="Cancel"/>
  </Template>
</SypStyle>
)";
  NUVMsgCatalogHost::SetResourceDirectories({resources.Path(), NUV_TEST_RESOURCE_DIR});
  struct Restore {
    ~Restore() { NUVMsgCatalogHost::SetResourceDirectories({}); }
  } restore;

  Open();
  EXPECT_EQ(DrawnText(), R"(Turntable settings
Angle
{ 200 } [ - ] [ + ]
{ 20 } [ - ] [ + ]
[ ] Turntable
Duration of a turn (seconds)
--------------------------------

[ Validate ] [ Cancel ] [ Close ]
)");
  EXPECT_EQ(Names(),
            (std::vector<std::string>{"Limits", "NarrowAngle", "NarrowAngle.down", "NarrowAngle.up",
                                      "Locks", "LockedDuration", "LockedDuration.down",
                                      "LockedDuration.up", "TurntableCheck", "Note", "Locked",
                                      "Dismiss", "StandardButton.Close", "CloseBox"}));
  Click("NarrowAngle");
  Type("5");
  Press(ImGuiKey_Enter);
  EXPECT_EQ(Property("Angle"), 10) << "the style's own limits";
  Click("TurntableCheck");
  EXPECT_EQ(Property("TurntableMode"), 1);
  const std::size_t mark = Mark();
  Click("Locked");
  EXPECT_TRUE(Logged(mark, R"("index")").empty()) << "a disabled button raises nothing";
  Click("LockedDuration.up");
  EXPECT_EQ(Property("Duration"), 20) << "a disabled group box disables what it holds";
  EXPECT_TRUE(dialog_.IsOpen());
  Click("Dismiss");
  EXPECT_EQ(Logged(mark, R"("reason":"content-destroyed")").size(), 1u);
  EXPECT_FALSE(Frame());
}

}  // namespace
}  // namespace nuvhost

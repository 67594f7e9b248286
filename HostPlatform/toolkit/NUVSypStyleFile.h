#pragma once

#include <optional>
#include <string>
#include <utility>
#include <vector>

// One element of a style file, with the line it starts on.
struct NUVSypStyleNode {
  std::string element;
  int line = 0;
  std::vector<std::pair<std::string, std::string>> attributes;  // in the file's order
  std::vector<NUVSypStyleNode> children;

  const std::string* Attribute(const char* name) const;
};

// A style file, parsed and checked against the format, UTF-8 XML:
//
//   <SypStyle>
//     <Template name="Default">
//       <GroupBox name="Angle" label="AngleTitle">
//         <SpinBox property="Angle" min="MinAngle" max="MaxAngle"/>
//         <Slider property="Angle" min="MinAngle" max="MaxAngle"/>
//       </GroupBox>
//       <RadioButton property="Clockwise" label="Clockwise"/>
//       <Button event="ValidateTurnTable" label="Validate"/>
//     </Template>
//   </SypStyle>
//
// A template holds controls: GroupBox (which holds controls), Label, SpinBox, Slider,
// RadioButton, CheckBox and Button. Every control may have a `name` (unique in its template;
// the style's named objects), a `label` (a key of the widget's message catalogues), `visible`
// and `enabled` (true or false, 1 or 0; true when absent). Value controls name the `property`
// they show; SpinBox and Slider take `min` and `max`, each a number or the name of a published
// property that gives it (required for Slider); Button names the `event` it raises; Label
// requires a label. What the names refer to is checked when the style is applied.
class NUVSypStyleFile {
 public:
  // Reads and parses `path`. On failure `error` is "<path>:<line>: <problem>" (no line when
  // the file cannot be read).
  static std::optional<NUVSypStyleFile> Load(const std::string& path, std::string& error);
  static std::optional<NUVSypStyleFile> Parse(const std::string& path, const std::string& content,
                                              std::string& error);

  const std::string& Path() const { return path_; }
  int RootLine() const { return rootLine_; }
  // The template `name`, or null.
  const NUVSypStyleNode* FindTemplate(const std::string& name) const;
  const std::vector<NUVSypStyleNode>& Templates() const { return templates_; }

  // Controls nest at most this deep in a template (a group box in a group box is 2), so that
  // reading and building them stays well within the stack.
  static constexpr int kMaxNesting = 64;

  // `text` as a report quotes it: control characters as \n, \r, \t or \xNN, so that a value
  // of the file keeps the report on one line.
  static std::string Shown(const std::string& text);

 private:
  std::string path_;
  int rootLine_ = 1;
  std::vector<NUVSypStyleNode> templates_;
};

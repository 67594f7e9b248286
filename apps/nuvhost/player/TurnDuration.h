#pragma once

#include <optional>

class NUVIMavletPlayerCusto;

namespace nuvhost {

// How long one run of the turn takes, for the times the host shows and the frame delays it
// writes. The player learns the duration only through its duration editor, in whole seconds,
// so the host starts from what it knows exactly (the duration it had the settings panel apply,
// else the stored setting the turntable started with) and falls back to the editor's value
// whenever the two disagree.
class TurnDuration {
 public:
  static constexpr float kDefaultSeconds = 10.f;
  // The shortest and the longest run the player offers (its speed buttons, its editor), as the
  // settings panel does.
  static constexpr int kFastestSeconds = 1;
  static constexpr int kSlowestSeconds = 60;

  // Before the first run: `applied` when the settings panel was given a duration.
  static float Current(NUVIMavletPlayerCusto& component, std::optional<float> applied);
  // After the player's speed button (faster: shorter runs) changed `before`.
  static float AfterSpeed(NUVIMavletPlayerCusto& component, float before, bool faster);

  // The duration editor's whole seconds; nothing when the component cannot say.
  static std::optional<int> EditorSeconds(NUVIMavletPlayerCusto& component);
  // `expected` if the editor shows it (in whole seconds), else the editor's value.
  static float Checked(NUVIMavletPlayerCusto& component, float expected);
};

}  // namespace nuvhost

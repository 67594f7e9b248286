#pragma once

#include <cstdint>

#include "NUVVidCtl.h"

class NUVBaseUnknown;
class NUVMetaClass;
class NUVRbaTurntablePlayerCusto;
class NUVSYPEventArgs;

// The content of the turntable's settings panel: the angle, duration, sense and mode the user
// edits, with the panel's two events. Its look comes from the style
// "NUVRbaTurntableWidget.sypstyle", whose controls bind by name to the properties and events that
// NUVRbaTurntableWidgetSYPIntro publishes. Validating hands the values to the player customisation
// that opened the panel; validating and cancelling both end the widget.
class NUVRbaTurntableWidget : public NUVVidCtl {
 public:
  NUVRbaTurntableWidget();
  NUVRbaTurntableWidget(double angle, double duration, bool clockwise, int turntableMode);
  ~NUVRbaTurntableWidget() override;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  const char* GetResourceFilename(int index) override;
  void OnStyleBuilt() override;

  // The properties. Angle and Duration announce their changes; the int ones do not.
  double GetAngle() const;
  void SetAngle(double angle);
  double GetDuration() const;
  void SetDuration(double duration);
  int GetClockwise() const;
  void SetClockwise(int clockwise);
  int GetCounterClockwise() const;
  void SetCounterClockwise(int counterClockwise);
  int GetTurntableMode() const;
  void SetTurntableMode(int turntableMode);
  int GetOrbitalMode() const;
  void SetOrbitalMode(int orbitalMode);

  // The panel's events, ValidateTurnTable and CancelTurnTable.
  void OnValidateTurnTable(NUVBaseUnknown* sender, NUVSYPEventArgs* args);
  void OnCancelTurnTable(NUVBaseUnknown* sender, NUVSYPEventArgs* args);

  // Public, like the animator's members: the player customisation that opens the panel sets
  // `playerCusto` right after construction, and clears it when it lets the widget go or ends,
  // so that the widget never calls a component that is gone.
  double angleValue = 360.0;                          // degrees
  double durationValue = 60.0;                        // seconds
  int32_t clockwiseValue = 1;                         // 1: the animator's angle is positive
  int32_t turntableModeValue = 0;                     // handed to the animator's ambienceLinked
  NUVRbaTurntablePlayerCusto* playerCusto = nullptr;  // not owned; may be null

 private:
  void AnnounceChange(const char* property);

  static NUVMetaClass* meta_object;
};

#pragma once

#include "NUVSYPEnumBitField.h"
#include "NUVVidFraWindow.h"

class NUVMetaClass;

// A dialog window: a window with a row of standard buttons below its content. Activating a
// standard button other than Apply, Help and Reset closes the dialog as its frame would; the
// Escape key activates the escape button.
//
// A host's toolkit provides: the dialog, its standard buttons and their events.
class NUV_HOST_API NUVVidFraDialog : public NUVVidFraWindow {
 public:
  enum StandardButton {
    NoStandardButton = 0,
    Close = 1,
    OK = 2,
    Apply = 4,
    Yes = 8,
    No = 16,
    Cancel = 32,
    Help = 64,
    Reset = 128,
  };

  NUVVidFraDialog(NUVCommand* parent, const NUVString& name);
  ~NUVVidFraDialog() override;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  // The standard buttons the dialog shows.
  void SetStandardButtons(const NUVSYPEnumBitField<StandardButton>& buttons);
  NUVSYPEnumBitField<StandardButton> GetStandardButtons() const;
  // The button that the Escape key activates (NoStandardButton: Escape does nothing).
  void SetEscapeButton(StandardButton button);
  StandardButton GetEscapeButton() const;

 private:
  NUVSYPEnumBitField<StandardButton> standardButtons_;
  StandardButton escapeButton_ = NoStandardButton;
};

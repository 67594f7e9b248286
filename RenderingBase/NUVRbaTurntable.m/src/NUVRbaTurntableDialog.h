#pragma once

#include "NUVString.h"
#include "NUVVidFraDialog.h"

class NUVCommand;

// The dialog of the turntable's settings panel. It adds nothing to the toolkit's dialog: its
// meta class and behaviour are those of NUVVidFraDialog.
class NUVRbaTurntableDialog : public NUVVidFraDialog {
 public:
  NUVRbaTurntableDialog(NUVCommand* parent, const NUVString& name);
  ~NUVRbaTurntableDialog() override;
};

/*
 * Hands parent and name unchanged to the toolkit dialog's constructor.
 */
#include "NUVRbaTurntableDialog.h"

NUVRbaTurntableDialog::NUVRbaTurntableDialog(NUVCommand* parent, const NUVString& name)
    : NUVVidFraDialog(parent, name) {}

NUVRbaTurntableDialog::~NUVRbaTurntableDialog() = default;

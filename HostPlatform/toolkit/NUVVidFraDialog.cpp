/*
 * A window that also carries a set of standard buttons and an Escape button. Both are plain stored
 * values here; NUVToolkitState::Describe reads them through the getters when it reports the dialog
 * to observers.
 */
#include "NUVVidFraDialog.h"

#include "HostPlatform/toolkit/NUVToolkitState.h"
#include "NUVMetaClass.h"

NUVVidFraDialog::NUVVidFraDialog(NUVCommand* parent, const NUVString& name)
    : NUVVidFraWindow(parent, name) {}

NUVVidFraDialog::~NUVVidFraDialog() {
  // Observers are told while the dialog is whole, so that they see its buttons.
  NUVToolkitState::Close(this, NUVToolkitState::CloseReason::Destroyed);
}

NUVMetaClass* NUVVidFraDialog::MetaObject() {
  static NUVMetaClass* meta = fct_RetrieveMetaObject("NUVVidFraDialog", TypeOfClass_Implementation,
                                                     NUVVidFraWindow::MetaObject(), "NUVNull",
                                                     "System", sizeof(NUVVidFraDialog));
  return meta;
}

NUVMetaClass* NUVVidFraDialog::GetMetaObject() const {
  return MetaObject();
}

const char* NUVVidFraDialog::IsA() const {
  return GetMetaObject()->GetClassName();
}

int NUVVidFraDialog::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}

void NUVVidFraDialog::SetStandardButtons(const NUVSYPEnumBitField<StandardButton>& buttons) {
  standardButtons_ = buttons;
}

NUVSYPEnumBitField<NUVVidFraDialog::StandardButton> NUVVidFraDialog::GetStandardButtons() const {
  return standardButtons_;
}

void NUVVidFraDialog::SetEscapeButton(StandardButton button) {
  escapeButton_ = button;
}

NUVVidFraDialog::StandardButton NUVVidFraDialog::GetEscapeButton() const {
  return escapeButton_;
}

/*
 * A control that adds a title to what NUVVidCtl does; items and style are handled entirely by the
 * base class.
 */
#include "NUVVidCtlGroupBox.h"

#include "NUVMetaClass.h"

NUVVidCtlGroupBox::NUVVidCtlGroupBox(NUVCommand* parent, const char* name)
    : NUVVidCtl(parent, name) {}

NUVVidCtlGroupBox::~NUVVidCtlGroupBox() = default;

NUVMetaClass* NUVVidCtlGroupBox::MetaObject() {
  // Looked up on the first call and kept; the base class's meta object is obtained first, as it is
  // an argument of the lookup.
  static NUVMetaClass* meta = fct_RetrieveMetaObject(
      "NUVVidCtlGroupBox", TypeOfClass_Implementation, NUVVidCtl::MetaObject(), "NUVNull", "System",
      sizeof(NUVVidCtlGroupBox));
  return meta;
}

NUVMetaClass* NUVVidCtlGroupBox::GetMetaObject() const {
  return MetaObject();
}

const char* NUVVidCtlGroupBox::IsA() const {
  return GetMetaObject()->GetClassName();
}

int NUVVidCtlGroupBox::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}

void NUVVidCtlGroupBox::SetTitle(const NUVUnicodeString& title) {
  title_ = title;
}

const NUVUnicodeString& NUVVidCtlGroupBox::GetTitle() const {
  return title_;
}

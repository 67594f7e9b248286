/*
 * Wraps a double in a platform object so that it can be passed as a NUVBaseUnknown, and takes it
 * out again. Unbox accepts a box only if its meta class is this one or derives from it; on failure
 * `value` stays untouched.
 */
#include "NUVBoxingOfdouble.h"

#include "NUVMetaClass.h"

NUVBoxingOfdouble::NUVBoxingOfdouble(double value) : value_(value) {}

NUVBoxingOfdouble::~NUVBoxingOfdouble() = default;

NUVMetaClass* NUVBoxingOfdouble::MetaObject() {
  // Retrieved once, on first use, then shared by the type queries and Unbox.
  static NUVMetaClass* meta = fct_RetrieveMetaObject(
      "NUVBoxingOfdouble", TypeOfClass_Implementation, NUVBaseUnknown::MetaObject(), "NUVNull",
      "System", sizeof(NUVBoxingOfdouble));
  return meta;
}

NUVMetaClass* NUVBoxingOfdouble::GetMetaObject() const {
  return MetaObject();
}

const char* NUVBoxingOfdouble::IsA() const {
  return MetaObject()->GetClassName();
}

int NUVBoxingOfdouble::IsAKindOf(const char* className) const {
  return MetaObject()->IsAKindOf(className);
}

NUVBaseUnknown_var NUVBoxingOfdouble::Box(double value) {
  NUVBaseUnknown_var box;
  box.Attach(new NUVBoxingOfdouble(value));
  return box;
}

HRESULT NUVBoxingOfdouble::Unbox(const NUVBaseUnknown_var& box, double& value) {
  // Tested first because the meta class is asked through the box.
  if (!box) return E_FAIL;
  // The meta class decides, as for every platform cast; the language's cast confirms.
  if (!box->GetMetaObject()->IsAKindOf(MetaObject())) return E_FAIL;
  const auto* boxed = dynamic_cast<const NUVBoxingOfdouble*>(box.Get());
  if (!boxed) return E_FAIL;
  value = boxed->value_;
  return S_OK;
}

/*
 * Makes an object for a meta class and answers one interface of it. The caller's own maker is
 * tried first, then the one registered for the class in a table under a mutex. Only when neither
 * makes an object is `first` asked for the interface.
 */
#include "NUVToCreateBOA.h"

#include <map>
#include <mutex>

#include "NUVMetaClass.h"

namespace {

struct Makers {
  std::mutex mutex;
  std::map<const NUVMetaClass*, NUVCreateItselfFunction> byClass;
};

// Never destroyed, like the meta classes it is keyed by.
Makers& TheMakers() {
  static Makers* makers = new Makers;
  return *makers;
}

// The lock ends on return, so ToCreateBOA runs the maker unlocked and a maker may itself register
// or create.
NUVCreateItselfFunction MakerOf(const NUVMetaClass* meta) {
  Makers& makers = TheMakers();
  std::lock_guard<std::mutex> lock(makers.mutex);
  const auto found = makers.byClass.find(meta);
  return found == makers.byClass.end() ? nullptr : found->second;
}

// The interface `iid` of `object` with a reference added, or null.
IUnknown* InterfaceOf(NUVBaseUnknown* object, const IID& iid) {
  void* found = nullptr;
  if (FAILED(object->QueryInterface(iid, &found)) || !found) return nullptr;
  return static_cast<NUVBaseUnknown*>(found);
}

}  // namespace

// A later maker replaces the earlier one for the same class; a null maker removes the entry.
void NUVRegisterInstanceMaker(const NUVMetaClass* meta, NUVCreateItselfFunction maker) {
  if (!meta) return;
  Makers& makers = TheMakers();
  std::lock_guard<std::mutex> lock(makers.mutex);
  if (maker)
    makers.byClass[meta] = maker;
  else
    makers.byClass.erase(meta);
}

IUnknown* ToCreateBOA(NUVBaseUnknown* first, NUVBaseUnknown*, NUVMetaClass* meta, const IID& iid,
                      NUVCreateItselfFunction createItself) {
  NUVBaseUnknown* made = createItself ? createItself() : nullptr;
  if (!made && meta) {
    if (NUVCreateItselfFunction maker = MakerOf(meta)) made = maker();
  }
  if (!made) return first ? InterfaceOf(first, iid) : nullptr;
  IUnknown* answer = nullptr;
  const NUVMetaClass* own = made->GetMetaObject();
  // A made object of another class is released and the answer is null, without falling back to
  // `first`.
  if (!meta || (own && own->IsAKindOf(meta))) answer = InterfaceOf(made, iid);
  made->Release();  // the creation reference; the answer holds its own
  return answer;
}

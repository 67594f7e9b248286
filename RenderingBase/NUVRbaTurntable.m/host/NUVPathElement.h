#pragma once

#include <vector>

#include "NUVBaseUnknown.h"

extern NUV_HOST_API const IID IID_NUVPathElement;

// A path of objects from a root down to the object meant, such as the document, the product
// and the part under the mouse. The path holds one reference on each of its objects.
//
// A host provides: paths it builds from the root to the frame window it means, for Init.
class NUV_HOST_API NUVPathElement : public NUVBaseUnknown {
 public:
  NUVPathElement() = default;

  int GetSize() const { return static_cast<int>(items_.size()); }
  // The object at `index` (0 is the root), or null outside the path; no reference is added.
  NUVBaseUnknown* GetItem(int index) const;
  // The last object of the path, or null for an empty path.
  NUVBaseUnknown* GetLeaf() const { return GetItem(GetSize() - 1); }
  // Appends `object` below the present last one; null is ignored.
  void AddChild(NUVBaseUnknown* object);

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;

 protected:
  ~NUVPathElement() override = default;
  NUVBaseUnknown* FindInterface(const IID& iid) override;

 private:
  std::vector<NUVBaseUnknown_var> items_;
};

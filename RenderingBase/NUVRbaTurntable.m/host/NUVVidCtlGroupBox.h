#pragma once

#include "NUVUnicodeString.h"
#include "NUVVidCtl.h"

class NUVMetaClass;

// A framed box with a title that holds other controls; hiding it hides what it holds.
//
// A host's toolkit provides: the box, found by the name the style gives it.
class NUV_HOST_API NUVVidCtlGroupBox : public NUVVidCtl {
 public:
  explicit NUVVidCtlGroupBox(NUVCommand* parent = nullptr, const char* name = nullptr);
  ~NUVVidCtlGroupBox() override;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  void SetTitle(const NUVUnicodeString& title);
  const NUVUnicodeString& GetTitle() const;

 private:
  NUVUnicodeString title_;
};

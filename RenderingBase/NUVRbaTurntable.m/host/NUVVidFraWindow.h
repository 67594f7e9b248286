#pragma once

#include "NUVString.h"
#include "NUVUnicodeString.h"
#include "NUVVidWidget.h"

class NUVMetaClass;

// A top-level window of the toolkit around one content widget (its applicative widget). The
// window holds one reference on its content. Showing it (SetVisibleFlag with 1) opens it;
// closing it by its frame hides it and destroys its content; an auto-closing window is also
// taken down (destroyed) when it is closed or when its content ends.
//
// A host's toolkit provides: showing, closing and taking down the window as said above.
class NUV_HOST_API NUVVidFraWindow : public NUVVidWidget {
 public:
  NUVVidFraWindow(NUVCommand* parent, const NUVString& name);
  ~NUVVidFraWindow() override;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  void SetVisibleFlag(int visible) override;
  int GetVisibleFlag() const override;

  void SetTitle(const NUVUnicodeString& title);
  const NUVUnicodeString& GetTitle() const;

  // Replaces the content (null for none); the window takes a reference on the new one and
  // gives back the one on the old one.
  void SetApplicativeWidget(NUVVidWidget* widget);
  NUVVidWidget* GetApplicativeWidget() const;

  void SetAutoCloseFlag(int autoClose);
  int GetAutoCloseFlag() const;
  // A compact window uses the smallest frame and spacing.
  void SetCompactFlag(int compact);
  int GetCompactFlag() const;
  void SetResizableFlag(int resizable);
  int GetResizableFlag() const;
  void SetMovableFlag(int movable);
  int GetMovableFlag() const;

  const char* GetWindowName() const;

 private:
  friend class NUVToolkitState;
  class Impl;
  Impl* impl_;
};

#pragma once

#include "NUVString.h"
#include "NUVVidWidget.h"

class NUVMetaClass;

// A control: a widget that can take its look from a style file. SetCustomStyle builds the
// controls of a template of the style, binds each to a property or an event that the control's
// class publishes by name, and calls OnStyleBuilt once the style's named objects exist. The
// order of the virtual declarations is the order of the slots and must not change.
//
// A host's toolkit provides: style files found in its resource folders, the controls they
// name, and the bindings by name.
class NUV_HOST_API NUVVidCtl : public NUVVidWidget {
 public:
  explicit NUVVidCtl(NUVCommand* parent = nullptr, const char* name = nullptr);
  ~NUVVidCtl() override;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  void Update() override;

  // Applies the template `templateName` of the style file `styleFile`, found in `searchFirst`
  // (a directory; empty for none), then in the resource directories. The controls built
  // replace those of an earlier style. A file that cannot be read or holds an error is
  // reported on standard error as "<file>:<line>: <problem>"; the answer is then E_FAIL and
  // the earlier style stays.
  virtual HRESULT SetCustomStyle(const NUVString& styleFile, const NUVString& templateName,
                                 const NUVString& searchFirst);

  // The object that the present style names `name`, or null. No reference is added: it lives
  // as long as the style does.
  virtual NUVBaseUnknown* RetrieveSypNamedObject(const char* name);

  // Whether the control accepts input.
  virtual void SetEnabledFlag(int enabled);
  virtual int GetEnabledFlag() const;

  // The controls directly inside this one (for a styled control, those of its style), in
  // order; GetItem answers null beyond the count. No reference is added.
  virtual int GetItemCount() const;
  virtual NUVVidCtl* GetItem(int index) const;

  // Called by the toolkit once a style is built and its named objects exist; never by the
  // control's own code.
  virtual void OnStyleBuilt();

 private:
  friend class NUVToolkitState;
  class Impl;
  Impl* impl_;
};

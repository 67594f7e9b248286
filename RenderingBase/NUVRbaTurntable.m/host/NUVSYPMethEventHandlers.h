#pragma once

#include "NUVBaseUnknown.h"
#include "NUVBaseUnknown_WR.h"
#include "NUVCheck.h"
#include "NUVSYPEventHandler.h"
#include "NUVSysDynamicCast.h"

// The toolkit's handlers that deliver an event to a member function of the target, in three
// levels, each fixed to the target class W and the argument class A (W and A have a static
// MetaObject). Instantiate NUVSYPWRefMethEventHandler; the two others leave parts open.

// Delivery and argument class: the arguments must be of class A.
//
// Header-only, on NUVSYPEventHandler: nothing more to provide.
template <class W, class A>
class NUVSYPTypedArgEventHandler : public NUVSYPEventHandler {
 public:
  void Deliver(NUVBaseUnknown* sender, NUVBaseUnknown* args) override {
    A* pArgs = NUVSysDynamicCast<A>(args);
    if (!pArgs) {
      Check_Pointer_Failed__("pArgs", "NUVSYPTypedArgEventHandler", __LINE__, nullptr);
      return;
    }
    DeliverTyped(sender, pArgs);
  }
  NUVMetaClass* GetArgumentClass() override { return A::MetaObject(); }

  // Delivers arguments known to be of class A.
  virtual void DeliverTyped(NUVBaseUnknown* sender, A* args) = 0;
};

// Typed delivery: calls the member function on the target that LookupTarget finds. How the
// target is held, and whether it still lives, are left to the level below.
template <class W, class A>
class NUVSYPAbstractMethEventHandler : public NUVSYPTypedArgEventHandler<W, A> {
 public:
  typedef void (W::*MemberFunction)(NUVBaseUnknown* sender, A* args);

  explicit NUVSYPAbstractMethEventHandler(MemberFunction memberFunction)
      : _pMemberFunc(memberFunction) {
    if (_pMemberFunc == nullptr)
      Check_TRUE_Failed__("_pMemberFunc != NULL", "NUVSYPAbstractMethEventHandler", __LINE__,
                          nullptr);
  }

  void DeliverTyped(NUVBaseUnknown* sender, A* args) override {
    if (_pMemberFunc == nullptr) {
      Check_TRUE_Failed__("_pMemberFunc != NULL", "NUVSYPAbstractMethEventHandler", __LINE__,
                          nullptr);
      return;
    }
    W* target = LookupTarget(sender);
    if (!target) return;
    (target->*_pMemberFunc)(sender, args);
    target->Release();
  }

  // The target with a reference added for the caller, or null when there is none.
  virtual W* LookupTarget(NUVBaseUnknown* sender) = 0;

 protected:
  MemberFunction _pMemberFunc;
};

// Holds the target through a weak reference, so that the handler never keeps it alive: once
// the target is gone, deliveries are dropped without a report.
template <class W, class A>
class NUVSYPWRefMethEventHandler : public NUVSYPAbstractMethEventHandler<W, A> {
 public:
  typedef typename NUVSYPAbstractMethEventHandler<W, A>::MemberFunction MemberFunction;

  NUVSYPWRefMethEventHandler(W* i_pObj, MemberFunction memberFunction)
      : NUVSYPAbstractMethEventHandler<W, A>(memberFunction) {
    _target.Reset();
    if (!i_pObj) {
      Check_Pointer_Failed__("i_pObj", "NUVSYPWRefMethEventHandler", __LINE__, nullptr);
      return;
    }
    // A weak reference follows the object it is made from; an extension's life is its host's.
    if (i_pObj->GetImpl(0) != static_cast<NUVBaseUnknown*>(i_pObj)) {
      Check_TRUE_Failed__(
          "i_pObj->GetImpl() == i_pObj", "NUVSYPWRefMethEventHandler", __LINE__,
          "i_pObj may be an extension; referencing an extension with a weak-ref is not possible.");
      return;
    }
    _target = i_pObj;
  }

  ~NUVSYPWRefMethEventHandler() override { _target.Reset(); }

  int IsTargetGone() override { return _target.Lock() ? 0 : 1; }

  W* LookupTarget(NUVBaseUnknown*) override {
    NUVBaseUnknown_var strong = _target.Lock();
    if (!strong) return nullptr;
    W* pObj = NUVSysDynamicCast<W>(strong.Get());
    if (!pObj) {
      Check_Pointer_Failed__("pObj", "NUVSYPWRefMethEventHandler", __LINE__, nullptr);
      return nullptr;
    }
    pObj->AddRef();
    return pObj;
  }

 private:
  NUVBaseUnknown_WR _target;
};

/*
 * Keeps a window's title, flags and content, and passes showing and hiding on to NUVToolkitState,
 * which lists the open windows and tells the observers. The window holds one reference on its
 * content, and the content points back to the window; both links must change together. Flags are
 * stored as 0 or 1, whatever non-zero value comes in.
 */
#include "NUVVidFraWindow.h"

#include "HostPlatform/toolkit/NUVToolkitState.h"
#include "NUVMetaClass.h"

NUVVidFraWindow::NUVVidFraWindow(NUVCommand* parent, const NUVString& name)
    : NUVVidWidget(parent, name.CastToCharPtr()), impl_(new Impl) {
  impl_->name = name.CastToCharPtr();
}

NUVVidFraWindow::~NUVVidFraWindow() {
  // Comes before the content is let go, so that observers still get the content's class.
  NUVToolkitState::Close(this, NUVToolkitState::CloseReason::Destroyed);
  if (NUVVidWidget* content = impl_->content) {
    impl_->content = nullptr;
    // Both links are cut before the Release, so that a content ending here finds no window to
    // detach from in WidgetGone.
    NUVToolkitState::Of(content).window = nullptr;
    content->Release();
  }
  delete impl_;
}

NUVMetaClass* NUVVidFraWindow::MetaObject() {
  static NUVMetaClass* meta = fct_RetrieveMetaObject("NUVVidFraWindow", TypeOfClass_Implementation,
                                                     NUVVidWidget::MetaObject(), "NUVNull",
                                                     "System", sizeof(NUVVidFraWindow));
  return meta;
}

NUVMetaClass* NUVVidFraWindow::GetMetaObject() const {
  return MetaObject();
}

const char* NUVVidFraWindow::IsA() const {
  return GetMetaObject()->GetClassName();
}

int NUVVidFraWindow::IsAKindOf(const char* className) const {
  return GetMetaObject()->IsAKindOf(className);
}

void NUVVidFraWindow::SetVisibleFlag(int visible) {
  NUVVidWidget::SetVisibleFlag(visible);
  // A window in its destructor opens no more.
  if (visible && GetReferenceCount() > 0)
    NUVToolkitState::Open(this);
  else if (!visible)
    NUVToolkitState::Close(this, NUVToolkitState::CloseReason::Hidden);
}

// Reports whether the window is open, not the flag stored by the base class, which starts at 1
// before the window is ever shown.
int NUVVidFraWindow::GetVisibleFlag() const {
  return impl_->open ? 1 : 0;
}

void NUVVidFraWindow::SetTitle(const NUVUnicodeString& title) {
  impl_->title = title;
}

const NUVUnicodeString& NUVVidFraWindow::GetTitle() const {
  return impl_->title;
}

void NUVVidFraWindow::SetApplicativeWidget(NUVVidWidget* widget) {
  if (widget == impl_->content || widget == this) return;
  if (widget) {
    // Taken before the widget leaves its old window, whose reference may be the last: the count
    // goes from 1 to 2, then back to 1, now held for this window.
    widget->AddRef();
    NUVToolkitState::LeaveWindow(widget, false);  // a widget is the content of one window
  }
  // Passing false means the content is replaced, not ended, so an auto-closing window stays open.
  if (impl_->content) NUVToolkitState::LeaveWindow(impl_->content, false);
  impl_->content = widget;
  if (widget) NUVToolkitState::Of(widget).window = this;
}

NUVVidWidget* NUVVidFraWindow::GetApplicativeWidget() const {
  return impl_->content;
}

void NUVVidFraWindow::SetAutoCloseFlag(int autoClose) {
  impl_->autoClose = autoClose ? 1 : 0;
}
int NUVVidFraWindow::GetAutoCloseFlag() const {
  return impl_->autoClose;
}
void NUVVidFraWindow::SetCompactFlag(int compact) {
  impl_->compact = compact ? 1 : 0;
}
int NUVVidFraWindow::GetCompactFlag() const {
  return impl_->compact;
}
void NUVVidFraWindow::SetResizableFlag(int resizable) {
  impl_->resizable = resizable ? 1 : 0;
}
int NUVVidFraWindow::GetResizableFlag() const {
  return impl_->resizable;
}
void NUVVidFraWindow::SetMovableFlag(int movable) {
  impl_->movable = movable ? 1 : 0;
}
int NUVVidFraWindow::GetMovableFlag() const {
  return impl_->movable;
}

const char* NUVVidFraWindow::GetWindowName() const {
  return impl_->name.c_str();
}

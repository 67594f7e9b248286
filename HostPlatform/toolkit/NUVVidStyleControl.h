#pragma once

#include "NUVUnicodeString.h"
#include "NUVVidCtl.h"

class NUVMetaClass;

// A control that a style builds, other than a group box: a label, a spin box, a slider, a
// radio button, a check box or a push button. It shows a label and, for value controls, a
// value within limits; the style binds it to a property or an event of the styled widget.
class NUVVidStyleControl : public NUVVidCtl {
 public:
  enum class Kind { Label, SpinBox, Slider, RadioButton, CheckBox, Button };
  static const char* KindName(Kind kind);

  NUVVidStyleControl(Kind kind, const char* name);
  ~NUVVidStyleControl() override;

  static NUVMetaClass* MetaObject();
  NUVMetaClass* GetMetaObject() const override;
  const char* IsA() const override;
  int IsAKindOf(const char* className) const override;

  Kind GetKind() const { return kind_; }
  bool HoldsValue() const { return kind_ != Kind::Label && kind_ != Kind::Button; }

  void SetLabel(const NUVUnicodeString& label) { label_ = label; }
  const NUVUnicodeString& GetLabel() const { return label_; }

  void SetValue(double value) { value_ = value; }
  double GetValue() const { return value_; }

  void SetLimits(double minimum, double maximum);
  double GetMinimum() const { return minimum_; }
  double GetMaximum() const { return maximum_; }

 private:
  Kind kind_;
  NUVUnicodeString label_;
  double value_ = 0;
  double minimum_;
  double maximum_;
};

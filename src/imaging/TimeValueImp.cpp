#include "imaging/TimeValueImp.h"

#include <algorithm>

namespace ost {

void TTimeValue::Changed() {
  if (Owner != nullptr) Owner->KeyChanged();
}

void TTimeValue::SetTime(double value) {
  if (value == time_) return;
  time_ = value;
  Changed();
}

void TTimeValue::SetValue(int index, double value) {
  double& slot = values_.at(static_cast<std::size_t>(index));
  if (value == slot) return;
  slot = value;
  Changed();
}

void TTimeValue::SetEdgeType(std::uint8_t value) {
  if (value == edgeType_) return;
  edgeType_ = value;
  Changed();
}

void TTimeValue::CopyFrom(const TTimeValue& source) {
  time_ = source.time_;
  edgeType_ = source.edgeType_;
  // Keys of different classes share their leading values.
  std::copy_n(source.values_.begin(), std::min(values_.size(), source.values_.size()), values_.begin());
}

void TTimeValue::Assign(const TTimeValue& source) {
  CopyFrom(source);
  Changed();
}

TTimeValue* TTimeValue::Clone() const {
  auto* copy = static_cast<TTimeValue*>(ClassType()->Create());
  copy->Assign(*this);
  return copy;
}

void TTimeValue::SetEvaluated(double time, int index, double value, double first, double second) {
  time_ = time;
  const auto i = static_cast<std::size_t>(index);
  values_.at(i) = value;
  first_.at(i) = first;
  second_.at(i) = second;
}

TDoubleRect TTimeRect::GetBoundsRect() const {
  const double left = GetLeft(), top = GetTop();
  if (GetWidth() < 0) return {left, top, left, top};
  return {left, top, GetRight(), GetBottom()};
}

TDoubleRect TTimeRect::GetScaledBoundsRect(double scaleX, double scaleY) const {
  const TDoubleRect r = GetBoundsRect();
  return {r.Left * scaleX, r.Top * scaleY, r.Right * scaleX, r.Bottom * scaleY};
}

namespace {
bool IsSizeMarker(double size) { return size == kSizeOfPreviousKey || size == kSizeOfFirstKey; }
}  // namespace

void TTimeRect::SetLeft(double v) {
  const double d = GetLeft() - v;
  if (IsSizeMarker(GetWidth())) {
    SetX(GetX() - d);
    return;
  }
  SetX(GetX() - d / 2);
  SetWidth(GetWidth() + d);
}

void TTimeRect::SetTop(double v) {
  const double d = GetTop() - v;
  if (IsSizeMarker(GetHeight())) {
    SetY(GetY() - d);
    return;
  }
  SetY(GetY() - d / 2);
  SetHeight(GetHeight() + d);
}

void TTimeRect::SetRight(double v) {
  const double d = v - GetRight();
  if (IsSizeMarker(GetWidth())) {
    SetX(GetX() + d);
    return;
  }
  SetX(GetX() + d / 2);
  SetWidth(GetWidth() + d);
}

void TTimeRect::SetBottom(double v) {
  const double d = v - GetBottom();
  if (IsSizeMarker(GetHeight())) {
    SetY(GetY() + d);
    return;
  }
  SetY(GetY() + d / 2);
  SetHeight(GetHeight() + d);
}

void TTimeRect::CopyFrom(const TTimeValue& source) {
  TTimeVector2Df::CopyFrom(source);
  if (const auto* rect = dynamic_cast<const TTimeRect*>(&source)) FitMode = rect->FitMode;
}

}  // namespace ost

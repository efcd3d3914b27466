#include "imaging/TimeValueImp.h"

#include <algorithm>

#include "persistence/PluginStreaming.h"

namespace ost {

namespace {
constexpr double kLegacyUnit = 1000000.0;  // the older layout stores positions and sizes in millionths
}  // namespace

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

TTimeValue* TTimeValue::CloneKey() const {
  auto* copy = static_cast<TTimeValue*>(ClassType()->Create());
  copy->Assign(*this);
  return copy;
}

Ref<IProperty> TTimeValue::Clone() {
  TTimeValue* copy = CloneKey();
  return copy->EnableRefCounting().As<IProperty>();
}

bool TTimeValue::SaveData(IZirpStream& stream, TPropertyHeader&) {
  try {
    {
      TWriteSubChunkScope chunk(stream);
      stream.WriteDouble(time_);
      stream.WriteByte(edgeType_);
      chunk.Close();
    }
    TWriteSubChunkScope chunk(stream);
    stream.WriteBuffer(values_.data(), static_cast<std::int32_t>(values_.size() * sizeof(double)));
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TTimeValue::LoadData(IZirpStream& stream, TPropertyHeader&) {
  try {
    {
      TReadSubChunkScope chunk(stream);
      if (chunk.ContentSize() < 9) return false;
      time_ = stream.ReadDouble();
      edgeType_ = stream.ReadByte();
    }
    TReadSubChunkScope chunk(stream);
    const auto bytes = static_cast<std::int32_t>(values_.size() * sizeof(double));
    if (chunk.ContentSize() < bytes) return false;
    stream.ReadBuffer(values_.data(), bytes);
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

bool TTimeValue::LoadFromLegacyStream(IZirpStream& stream) {
  try {
    time_ = stream.ReadInteger();
    edgeType_ = stream.ReadByte();
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

bool TTimeInteger::LoadFromLegacyStream(IZirpStream& stream) {
  if (!TTimeValue::LoadFromLegacyStream(stream)) return false;
  try {
    SetEvaluatedValue(0, stream.ReadInteger());
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

bool TTimeVector2Df::LoadFromLegacyStream(IZirpStream& stream) {
  if (!TTimeValue::LoadFromLegacyStream(stream)) return false;
  try {
    const std::int32_t x = stream.ReadInteger();
    const std::int32_t y = stream.ReadInteger();
    SetEvaluatedValue(0, x / kLegacyUnit);
    SetEvaluatedValue(1, y / kLegacyUnit);
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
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

bool TTimeRect::SaveData(IZirpStream& stream, TPropertyHeader& header) {
  if (!TTimeVector2Df::SaveData(stream, header)) return false;
  try {
    TWriteSubChunkScope chunk(stream);
    stream.WriteByte(FitMode);
    chunk.Close();
    return true;
  } catch (...) {
    // A failed write: false; the file's writer names the file and, from its stream, why.
    return false;
  }
}

bool TTimeRect::LoadData(IZirpStream& stream, TPropertyHeader& header) {
  if (!TTimeVector2Df::LoadData(stream, header)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    if (chunk.ContentSize() < 1) return false;
    FitMode = stream.ReadByte();
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

bool TTimeRect::LoadFromLegacyStream(IZirpStream& stream) {
  if (!TTimeVector2Df::LoadFromLegacyStream(stream)) return false;
  try {
    TReadSubChunkScope chunk(stream);
    if (chunk.ContentSize() < 9) return false;
    // Negative sizes are the markers of the previous and the first key's size, stored as they are.
    const auto size = [](std::int32_t v) { return v < 0 ? static_cast<double>(v) : v / kLegacyUnit; };
    SetEvaluatedValue(3, size(stream.ReadInteger()));
    SetEvaluatedValue(4, size(stream.ReadInteger()));
    FitMode = stream.ReadByte();
    if (chunk.ContentSize() >= 13) SetEvaluatedValue(2, stream.ReadSingle());
    return true;
  } catch (...) {
    // A damaged chunk: false; the document's loader names what it could not read.
    return false;
  }
}

void TTimeRect::CopyFrom(const TTimeValue& source) {
  TTimeVector2Df::CopyFrom(source);
  if (const auto* rect = dynamic_cast<const TTimeRect*>(&source)) FitMode = rect->FitMode;
}

}  // namespace ost

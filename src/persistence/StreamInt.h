// The framework's own stream interfaces, passed between modules as counted references: the byte
// stream and its memory, resource and window variants, and the way back to the platform stream.
//
// Threads: a stream holds no lock and has one position: it is used by one thread at a time.
// Counting is atomic, so a stream may be handed to another thread.
#pragma once

#include <cstdint>
#include <string>

#include "platform/Interface.h"
#include "platform/Streams.h"

namespace ost {

class IStream : public IInterface {
  OST_INTERFACE(IInterface, "{732CCCF4-1682-4C92-A086-C925281EED4F}")
  virtual std::int64_t Seek(std::int64_t offset, TSeekOrigin origin) = 0;
  virtual std::int32_t Read(void* buffer, std::int32_t count) = 0;
  virtual std::int32_t Write(const void* buffer, std::int32_t count) = 0;
  // Raise the platform's read / write error unless every byte moved.
  virtual void ReadBuffer(void* buffer, std::int32_t count) = 0;
  virtual void WriteBuffer(const void* buffer, std::int32_t count) = 0;
  // Copies Count bytes from Source's position (0: all of Source from its start); answers the count.
  virtual std::int64_t CopyFrom(const Ref<IStream>& source, std::int64_t count) = 0;
  virtual std::int64_t GetPosition() = 0;
  virtual void SetPosition(std::int64_t pos) = 0;
  virtual void SetSize(std::int64_t newSize) = 0;
  virtual std::int64_t GetSize() = 0;
};

class IMemoryStream : public IStream {
  OST_INTERFACE(IStream, "{A5168D8D-C87E-4374-8DF3-B24AA7F15C1F}")
  // The block that holds the stream's bytes.
  virtual void* GetMemory() = 0;
};

class IResourceStream : public IStream {
  OST_INTERFACE(IStream, "{A178BDA1-E8C6-4271-9492-413B071F913D}")
  // Show the module's embedded data of that name (the ID as decimal text) and type; False when absent.
  virtual bool LoadFromResourceID(HMODULE instance, std::int32_t resId, const std::string& resType) = 0;
  virtual bool LoadFromResourceName(HMODULE instance, const std::string& resName, const std::string& resType) = 0;
};

class IGetTStream : public IInterface {
  OST_INTERFACE(IInterface, "{7211DA19-771F-422F-A7A1-B26112D84241}")
  // The platform stream object behind the interface.
  virtual TStream* GetTStream() = 0;
};

class IPartialStream : public IStream {
  OST_INTERFACE(IStream, "{F9AA7C47-6091-4CC5-B150-BB075781B239}")
};

// The copy loop shared by every IStream implementation: from Source into Target in blocks of
// TStream::kCopyBlockSize (Count 0: all of Source from its start).
std::int64_t CopyStreamFrom(TStream& target, IStream& source, std::int64_t count);

}  // namespace ost

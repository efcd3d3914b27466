// The interfaces of the JPEG metadata containers: each takes and answers the raw data of its segment
// as an 8-bit byte string (the picture objects hand it over; older documents carried it this way).
//
// Threads: the containers take their own lock in every operation (see MetaDataInt.h), so any thread
// may call these.
#pragma once

#include <string>

#include "platform/Interface.h"

namespace ost {

class IExifMetaDataContainer : public IInterface {
  OST_INTERFACE(IInterface, "{46006408-44A1-45C5-87D8-FDE0C8F3A0BA}")
  // The APP1 segment from its length word on; load state 1 when Data is not empty, else 2.
  virtual void SetExifData(const std::string& data) = 0;
};

class IExifDataSource : public IInterface {
  OST_INTERFACE(IInterface, "{B23738A1-78FA-4414-BC0B-C8511DF4FC18}")
  virtual std::string GetExifData() = 0;
};

class IIPTCMetaDataContainer : public IInterface {
  OST_INTERFACE(IInterface, "{EE93A3B8-9718-45F1-8984-1B17B745512F}")
  // The APP13 segment from its length word on; load state 1 when Data is not empty, else 2.
  virtual void SetIPTCData(const std::string& data) = 0;
};

class IIPTCDataSource : public IInterface {
  OST_INTERFACE(IInterface, "{3F88ADCD-8E98-49E0-BE3F-72D3ACBAAD89}")
  virtual std::string GetIPTCData() = 0;
};

class IJPEGCommentMetaDataContainer : public IInterface {
  OST_INTERFACE(IInterface, "{09DF9A5C-F0CC-4D66-83A0-F106311E5371}")
  // The COM segment from its length word on: the length word and a final byte 0 are dropped, the
  // text is kept; load state 1, or 2 when Data is empty.
  virtual void SetCommentData(const std::string& data) = 0;
};

class IJPEGCommentDataSource : public IInterface {
  OST_INTERFACE(IInterface, "{05C02D47-E0FE-49B9-841E-8FD9D1A0BD8C}")
  virtual std::string GetCommentData() = 0;
};

}  // namespace ost

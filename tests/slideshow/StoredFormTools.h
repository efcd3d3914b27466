// The stored form of settings objects as hex, for the golden-byte tests of the slide-show settings.
#pragma once

#include <gtest/gtest.h>

#include <string>

#include "persistence/Properties.h"
#include "persistence/StreamImp.h"
#include "persistence/ZirpStreamWinTypes.h"
#include "persistence/ZirpTestTools.h"

namespace ost::test {

// What SaveToZirpStream writes into a stream without header.
inline std::string SavedHex(TProperties& properties) {
  TMemoryStream m;
  {
    TZirpStreamWinTypes z(&m, zmNoHeader);
    EXPECT_TRUE(properties.SaveToZirpStream(z));
  }
  return Hex(m);
}

// LoadFromZirpStream over the bytes of Hex in a stream without header.
inline bool LoadHex(TProperties& properties, const std::string& hex) {
  TMemoryStream m;
  Fill(m, hex);
  TZirpStreamWinTypes z(&m, zmNoHeader);
  return properties.LoadFromZirpStream(z);
}

}  // namespace ost::test

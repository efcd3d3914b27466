// The logging facade. Sessions are named ("MainFlow", "FMODEx", ...); in this build every call does
// nothing and costs nothing.
#pragma once

#include <string_view>

namespace ost::Log {

inline void Start(std::string_view /*fileName*/) {}
inline void EnterMethod(std::string_view /*name*/, std::string_view /*session*/ = {}) {}
inline void LeaveMethod(std::string_view /*name*/, std::string_view /*session*/ = {}) {}
inline void EnterBlock(std::string_view /*name*/, std::string_view /*session*/ = {}) {}
inline void LeaveBlock(std::string_view /*name*/, std::string_view /*session*/ = {}) {}
template <class... A>
inline void Message(std::string_view /*session*/, std::string_view /*format*/, const A&... /*args*/) {}
template <class... A>
inline void Warning(std::string_view /*session*/, std::string_view /*format*/, const A&... /*args*/) {}
template <class... A>
inline void Error(std::string_view /*session*/, std::string_view /*format*/, const A&... /*args*/) {}
inline void ThreadStart(std::string_view /*name*/, std::string_view /*session*/ = {}) {}
inline void ThreadEnd(std::string_view /*name*/, std::string_view /*session*/ = {}) {}

}  // namespace ost::Log

// The logging facade. Sessions are named ("MainFlow", "FMODEx", ...); in this build every call does
// nothing and costs nothing.
#pragma once

#include <string_view>

namespace ost {

// The start of the program's logging, given the program's information object and the log file name
// ("log.sil").
template <class AppInfo>
inline void StartLogging(const AppInfo& /*appInfo*/, std::string_view /*fileName*/) {}

// Entering and leaving a method of Instance, in a named session or in the default one.
inline void LogSessionEnterMethod(std::string_view /*session*/, const void* /*instance*/, std::string_view /*method*/) {}
inline void LogSessionLeaveMethod(std::string_view /*session*/, const void* /*instance*/, std::string_view /*method*/) {}
inline void LogEnterMethod(const void* /*instance*/, std::string_view /*method*/) {}
inline void LogLeaveMethod(const void* /*instance*/, std::string_view /*method*/) {}
inline void LogSessionEnterBlock(std::string_view /*session*/, std::string_view /*block*/) {}

// Errors and messages; the Fmt forms take a format with its arguments.
inline void LogSessionError(std::string_view /*session*/, std::string_view /*text*/) {}
template <class... A>
inline void LogSessionErrorFmt(std::string_view /*session*/, std::string_view /*format*/, const A&... /*args*/) {}
template <class... A>
inline void LogSessionMessageFmt(std::string_view /*session*/, std::string_view /*format*/, const A&... /*args*/) {}
template <class... A>
inline void LogMessageFmt(std::string_view /*format*/, const A&... /*args*/) {}

namespace Log {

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

}  // namespace Log
}  // namespace ost

// The general exception class, message formatting and the platform's rounding rule.
#pragma once

#include <cmath>
#include <cstdint>
#include <exception>
#include <initializer_list>
#include <string>
#include <string_view>

namespace ost {

// Base of every exception the system raises. The message is the system's own (German) text in UTF-8.
class Exception : public std::exception {
 public:
  explicit Exception(std::string message) : message_(std::move(message)) {}
  const char* what() const noexcept override { return message_.c_str(); }
  const std::string& Message() const noexcept { return message_; }

 private:
  std::string message_;
};

// An index or argument outside the valid range.
class EArgumentOutOfRangeException : public Exception {
 public:
  EArgumentOutOfRangeException() : Exception("Argument außerhalb des Bereichs") {}
};

// An object asked for an interface it does not have where the code requires it (the platform's "as").
class EIntfCastError : public Exception {
 public:
  EIntfCastError() : Exception("Interface nicht unterstützt") {}
};

// A call of an operation that the object's class leaves to its descendants.
class EAbstractError : public Exception {
 public:
  EAbstractError() : Exception("Abstrakter Fehler") {}
};

// Fills the "%s" and "%d" placeholders of a resource string in order with the given texts; "%%" is a
// single "%". Missing arguments leave the placeholder empty, extra ones are ignored.
std::string Format(std::string_view pattern, std::initializer_list<std::string_view> args);

// Rounds to the nearest integer, halves to the even neighbour (the platform's Round).
inline std::int64_t Round(double value) { return static_cast<std::int64_t>(std::nearbyint(value)); }

}  // namespace ost

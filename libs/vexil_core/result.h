// Result<T, E>: the value of a fallible operation or its error, in the manner of std::expected
// (which GCC 12 does not ship). Errors are built with vexil_core::Err{e} or vexil_core::err(e).
#pragma once

#include <cassert>
#include <type_traits>
#include <utility>
#include <variant>

namespace vexil_core {

template <class E>
struct Err {
  E error;
};
template <class E>
Err(E) -> Err<E>;

template <class E>
Err<std::decay_t<E>> err(E&& e) {
  return Err<std::decay_t<E>>{std::forward<E>(e)};
}

template <class T, class E>
class [[nodiscard]] Result {
 public:
  using value_type = T;
  using error_type = E;

  template <class U = T, std::enable_if_t<std::is_constructible_v<T, U&&> &&
                                              !std::is_same_v<std::decay_t<U>, Result>,
                                          int> = 0>
  Result(U&& value) : v_(std::in_place_index<0>, std::forward<U>(value)) {}
  template <class G, std::enable_if_t<std::is_constructible_v<E, G&&>, int> = 0>
  Result(Err<G> e) : v_(std::in_place_index<1>, std::move(e.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }

  T& value() & { return checked_value(); }
  const T& value() const& { return const_cast<Result*>(this)->checked_value(); }
  T&& value() && { return std::move(checked_value()); }
  T* operator->() { return &checked_value(); }
  const T* operator->() const { return &const_cast<Result*>(this)->checked_value(); }
  T& operator*() & { return checked_value(); }
  const T& operator*() const& { return const_cast<Result*>(this)->checked_value(); }

  E& error() & { return checked_error(); }
  const E& error() const& { return const_cast<Result*>(this)->checked_error(); }
  E&& error() && { return std::move(checked_error()); }

  template <class U>
  T value_or(U&& fallback) const& {
    return ok() ? std::get<0>(v_) : static_cast<T>(std::forward<U>(fallback));
  }

 private:
  T& checked_value() {
    assert(ok() && "Result::value() on an error");
    return std::get<0>(v_);
  }
  E& checked_error() {
    assert(!ok() && "Result::error() on a value");
    return std::get<1>(v_);
  }
  std::variant<T, E> v_;
};

// Result of an operation that returns nothing on success.
template <class E>
class [[nodiscard]] Result<void, E> {
 public:
  using value_type = void;
  using error_type = E;

  Result() = default;
  template <class G, std::enable_if_t<std::is_constructible_v<E, G&&>, int> = 0>
  Result(Err<G> e) : v_(std::in_place_index<1>, std::move(e.error)) {}

  bool ok() const { return v_.index() == 0; }
  explicit operator bool() const { return ok(); }
  void value() const { assert(ok() && "Result::value() on an error"); }

  E& error() & {
    assert(!ok());
    return std::get<1>(v_);
  }
  const E& error() const& {
    assert(!ok());
    return std::get<1>(v_);
  }
  E&& error() && {
    assert(!ok());
    return std::move(std::get<1>(v_));
  }

 private:
  std::variant<std::monostate, E> v_;
};

}  // namespace vexil_core

#define VEXIL_CONCAT_INNER(a, b) a##b
#define VEXIL_CONCAT(a, b) VEXIL_CONCAT_INNER(a, b)

// Returns the error of `expr` from the enclosing function, which must return a Result whose
// error type can be made from it.
#define VEXIL_TRY(expr)                                                                        \
  do {                                                                                         \
    auto&& vexil_try_result = (expr);                                                          \
    if (!vexil_try_result.ok()) return ::vexil_core::Err{std::move(vexil_try_result).error()}; \
  } while (0)

// Declares or assigns `lhs` from the value of `expr`, or returns its error.
#define VEXIL_TRY_ASSIGN(lhs, expr) \
  VEXIL_TRY_ASSIGN_IMPL(VEXIL_CONCAT(vexil_try_, __LINE__), lhs, expr)
#define VEXIL_TRY_ASSIGN_IMPL(tmp, lhs, expr)                      \
  auto tmp = (expr);                                               \
  if (!tmp.ok()) return ::vexil_core::Err{std::move(tmp).error()}; \
  lhs = std::move(tmp).value()

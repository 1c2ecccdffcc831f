/*
 * Result<T> keeps either a T or a Failure in one variant, while Result<void> keeps only an
 * optional Failure, so there success is the absence of one. Callers test ok() or the bool
 * conversion first, then read value() or error(). A Failure converts implicitly, so a function can
 * return fail("...") directly.
 */
#pragma once
// Errors are values: a Result holds either the value or the exact text the user will read.

#include <optional>
#include <string>
#include <utility>
#include <variant>

namespace montavo {

// The failure side of a Result: the user-facing text, nothing more.
struct Failure {
    std::string message;
};

inline Failure fail(std::string message) { return Failure{std::move(message)}; }

template <class T>
class [[nodiscard]] Result {
public:
    // Alternatives are chosen by index, so a value always lands in slot 0 and a failure in slot 1.
    Result(T value) : state_(std::in_place_index<0>, std::move(value)) {}
    Result(Failure failure) : state_(std::in_place_index<1>, std::move(failure)) {}

    bool ok() const noexcept { return state_.index() == 0; }
    explicit operator bool() const noexcept { return ok(); }

    // std::get throws std::bad_variant_access when the Result holds a failure; check ok() first.
    T& value() & { return std::get<0>(state_); }
    const T& value() const& { return std::get<0>(state_); }
    T&& value() && { return std::get<0>(std::move(state_)); }

    T& operator*() & { return value(); }
    const T& operator*() const& { return value(); }
    T&& operator*() && { return std::move(*this).value(); }
    T* operator->() { return &value(); }
    const T* operator->() const { return &value(); }

    const std::string& error() const { return std::get<1>(state_).message; }
    Failure failure() const { return std::get<1>(state_); }

private:
    std::variant<T, Failure> state_;
};

template <>
class [[nodiscard]] Result<void> {
public:
    Result() = default;
    Result(Failure failure) : failure_(std::move(failure)) {}

    bool ok() const noexcept { return !failure_.has_value(); }
    explicit operator bool() const noexcept { return ok(); }

    // Precondition: !ok(); on success the optional is empty.
    const std::string& error() const { return failure_->message; }
    Failure failure() const { return *failure_; }

private:
    std::optional<Failure> failure_;
};

}  // namespace montavo

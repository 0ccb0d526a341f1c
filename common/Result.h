#pragma once

// Qt's configuration before the standard headers, so that moc can read them
// when a QObject header includes this one first.
#include <QtGlobal>
#include <concepts>
#include <optional>
#include <type_traits>
#include <utility>
#include <variant>

// A value or the one error that prevented it. Fallible operations return one
// of these instead of throwing, so no error crosses a library boundary as an
// exception.
//
// A value or an error converts implicitly when it can only be one of the two;
// where T and E could be confused, say which with success() or failure().
// value() and error() may only be read on the matching side (check ok()
// first); reading the other side is a fault of the caller and throws.
template<typename T, typename E> class Result
{
public:
    template<typename U>
        requires std::convertible_to<U, T> && (!std::convertible_to<U, E>)
    Result(U&& value)
        : m_state(std::in_place_index<0>, std::forward<U>(value))
    { }

    // The extra parameter keeps the two constructors' templates apart for
    // compilers that compare them before their constraints (clang before 16).
    template<typename U, int = 0>
        requires std::convertible_to<U, E> && (!std::convertible_to<U, T>)
    Result(U&& error)
        : m_state(std::in_place_index<1>, std::forward<U>(error))
    { }

    static Result success(T value) { return Result(std::in_place_index<0>, std::move(value)); }
    static Result failure(E error) { return Result(std::in_place_index<1>, std::move(error)); }

    bool ok() const { return m_state.index() == 0; }
    explicit operator bool() const { return ok(); }

    const T& value() const& { return std::get<0>(m_state); }
    T& value() & { return std::get<0>(m_state); }
    T&& value() && { return std::get<0>(std::move(m_state)); }
    const T& operator*() const& { return value(); }
    T& operator*() & { return value(); }
    const T* operator->() const { return &value(); }
    T* operator->() { return &value(); }

    const E& error() const { return std::get<1>(m_state); }

private:
    template<std::size_t Index, typename V>
    Result(std::in_place_index_t<Index> side, V&& content)
        : m_state(side, std::forward<V>(content))
    { }

    std::variant<T, E> m_state;
};

// The outcome of an operation that yields nothing but may fail.
template<typename E> class Result<void, E>
{
public:
    Result() = default;
    template<typename U>
        requires std::convertible_to<U, E>
    Result(U&& error)
        : m_error(std::forward<U>(error))
    { }

    static Result success() { return Result(); }
    static Result failure(E error) { return Result(std::move(error)); }

    bool ok() const { return !m_error.has_value(); }
    explicit operator bool() const { return ok(); }

    const E& error() const { return m_error.value(); }

private:
    std::optional<E> m_error;
};

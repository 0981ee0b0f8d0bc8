#pragma once

#include <exception>
#include <string>

inline constexpr char NSGenericException[] = "NSGenericException";
inline constexpr char NSRangeException[] = "NSRangeException";
inline constexpr char NSInvalidArgumentException[] = "NSInvalidArgumentException";
inline constexpr char NSInternalInconsistencyException[] = "NSInternalInconsistencyException";

// A program error raised on purpose: a name that classifies it and a reason for the developer.
// Raising throws it as a C++ exception; the platform layer itself never raises one.
class NSException : public std::exception {
public:
    NSException(std::string name, std::string reason) : m_name(std::move(name)), m_reason(std::move(reason)) {}

    [[noreturn]] static void raise(std::string name, std::string reason)
    {
        throw NSException(std::move(name), std::move(reason));
    }

    const std::string& name() const { return m_name; }
    const std::string& reason() const { return m_reason; }
    const char* what() const noexcept override { return m_reason.c_str(); }

private:
    std::string m_name;
    std::string m_reason;
};

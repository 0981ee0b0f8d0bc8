#pragma once

#include <string>
#include <utility>

// A failure handed back to the caller: a domain, a code and a sentence for the user.
struct NSError {
    std::string domain;
    long code = 0;
    std::string localizedDescription;

    NSError() = default;
    NSError(std::string domain, long code, std::string description)
        : domain(std::move(domain)), code(code), localizedDescription(std::move(description))
    {
    }
};

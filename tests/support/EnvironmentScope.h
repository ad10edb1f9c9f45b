#pragma once

// An environment variable set for the life of the object, and put back as it
// was (or unset) when it ends, even when a failed assertion ends the test
// early: the tests of one program share the process's environment.

#include <cstdlib>
#include <optional>
#include <string>

class EnvironmentScope {
public:
    EnvironmentScope(const char* name, const std::string& value) : m_name(name) {
        if (const char* old = std::getenv(name))
            m_previous = old;
        setenv(name, value.c_str(), 1);
    }
    ~EnvironmentScope() {
        if (m_previous)
            setenv(m_name, m_previous->c_str(), 1);
        else
            unsetenv(m_name);
    }
    EnvironmentScope(const EnvironmentScope&) = delete;
    EnvironmentScope& operator=(const EnvironmentScope&) = delete;

private:
    const char* m_name;
    std::optional<std::string> m_previous;
};

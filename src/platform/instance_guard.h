// The single-instance guard: one running game per guard name.
#pragma once

#include <string>

namespace korvane {

enum class EInstanceGuard {
    Acquired,        // this process holds the guard until it ends
    AlreadyRunning,  // another process holds a guard of the same name
    Unavailable,     // the guard could not be created; the game runs unguarded
};

class IInstanceGuard {
public:
    virtual ~IInstanceGuard() = default;
    // Takes the guard named `name` (any bytes; the backend makes them safe for
    // its namespace). Holding lasts for the life of this object.
    virtual EInstanceGuard Acquire(const std::string& name) = 0;
};

}  // namespace korvane

#pragma once

#include <memory>
#include <stdexcept>

namespace brovana::worker {

// Thrown to the caller of a worker call that finished after the object that started it was
// destroyed: the caller must not go on with that object.
class Abandoned : public std::runtime_error {
public:
    Abandoned()
        : std::runtime_error("The local store was closed before the work finished.") {}
};

// Held by an object that starts worker calls; a call resumes its caller normally only while the
// object lives.
class Lifetime {
public:
    std::weak_ptr<const void> guard() const { return m_token; }

private:
    std::shared_ptr<const void> m_token = std::make_shared<char>(0);
};

} // namespace brovana::worker

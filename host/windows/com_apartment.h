#pragma once

namespace brovana {

// COM initialised on the calling thread in the single-threaded apartment for the lifetime of
// this object.
class ComApartment {
public:
    ComApartment();
    ~ComApartment();
    ComApartment(const ComApartment&) = delete;
    ComApartment& operator=(const ComApartment&) = delete;

    // False when COM could not be initialised (for example, the thread is already in the
    // multithreaded apartment).
    bool initialised() const { return m_initialised; }

private:
    bool m_initialised;
};

} // namespace brovana

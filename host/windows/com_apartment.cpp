/*
 * Ties COM initialisation to an object's lifetime.
 */
#include "com_apartment.h"

#include <objbase.h>

namespace brovana {

ComApartment::ComApartment()
    : m_initialised(SUCCEEDED(CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED))) {}

ComApartment::~ComApartment() {
    // Only a successful initialisation, S_FALSE included, may be balanced.
    if (m_initialised)
        CoUninitialize();
}

} // namespace brovana

// The platform's own classes behind CoCreateInstance. Layers above the object model add
// their classes here when they are loaded; tests replace any of them through
// CoRegisterClassObject, which takes precedence.
#pragma once

#include "com/Com.h"

namespace com {

// Creates a new object of the class and hands it out as riid (one reference).
using ClassCreator = HRESULT (*)(REFIID riid, void** ppv);

// Makes clsid an in-process server of the platform. Any thread; normally during static
// initialisation. A later call for the same clsid replaces the creator.
bool addBuiltInClass(REFCLSID clsid, ClassCreator create);

// Creates the platform's own object of clsid, whatever is registered over it (a test's
// replacement can wrap the original). REGDB_E_CLASSNOTREG when there is none.
HRESULT createBuiltIn(REFCLSID clsid, REFIID riid, void** ppv);

}  // namespace com

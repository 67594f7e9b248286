#pragma once

#include <cstdint>

// 32-bit status of interface operations: not negative means success.
//
// These names are global, outside any namespace, because the host's interfaces are declared
// with them and modules written for the host spell them so. A program may already have them
// from another header of the same component model: each macro is defined only where it is not
// yet, and the typedef repeats the same type, which C++ allows.
typedef int32_t HRESULT;

#ifndef S_OK
#define S_OK ((HRESULT)0)
#endif
#ifndef S_FALSE
#define S_FALSE ((HRESULT)1)
#endif
#ifndef E_NOTIMPL
#define E_NOTIMPL ((HRESULT)0x80004001)
#endif
#ifndef E_NOINTERFACE
#define E_NOINTERFACE ((HRESULT)0x80004002)
#endif
#ifndef E_FAIL
#define E_FAIL ((HRESULT)0x80004005)
#endif
#ifndef E_OUTOFMEMORY
#define E_OUTOFMEMORY ((HRESULT)0x8007000E)
#endif

#ifndef SUCCEEDED
#define SUCCEEDED(status) (((HRESULT)(status)) >= 0)
#endif
#ifndef FAILED
#define FAILED(status) (((HRESULT)(status)) < 0)
#endif

// A program that has the component model's status names from another header before it includes
// the host's declarations: they must take them as they are.
#include <cstdint>

typedef int32_t HRESULT;
#define S_OK 0
#define S_FALSE 1
#define E_FAIL ((HRESULT)0x80004005L)
#define E_NOTIMPL ((HRESULT)0x80004001L)
#define SUCCEEDED(hr) ((hr) >= 0)
#define FAILED(hr) ((hr) < 0)

#include "NUVBaseUnknown.h"
#include "NUVIMavletPlayerCusto.h"
#include "NUVStatus.h"

static_assert(FAILED(E_FAIL) && SUCCEEDED(S_OK) && SUCCEEDED(S_FALSE) && FAILED(E_NOTIMPL));
static_assert(FAILED(E_NOINTERFACE) && FAILED(E_OUTOFMEMORY));

HRESULT Answer(const GUID& id, IUnknown* object) {
  void* found = nullptr;
  return id == IID_IUnknown && object ? object->QueryInterface(id, &found) : E_FAIL;
}
